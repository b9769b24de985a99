// SPDX-License-Identifier: GPL-3.0-or-later
// The quick-add reader over any text, read at a moment the input chooses:
// it ends, and gives either a task or a reason, never both or neither; a
// task's texts are ones the task record accepts (a time of day, a date for
// the types that need one, a weekday for the weekday type).
#include "fuzzclock.h"
#include "platform/clockgaps.h"
#include "platform/datetime.h"
#include "tasks/clstask.h"
#include "words/quickphrase.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first four bytes choose the moment: a minute of the years 2000 to about 2040.
    std::uint32_t pick = 0;
    const std::size_t head = size < 4 ? size : 4;
    std::memcpy(&pick, data, head);
    const DateTime now = DateTime::fromSeconds(DateTime::fromDate(2000, 1, 1).seconds() +
                                               std::int64_t{pick % (21000000u)} * 60);
    static const SystemClockGaps gaps;
    const QString texts[] = {QString::fromUtf8(reinterpret_cast<const char*>(data + head),
                                               static_cast<qsizetype>(size - head)),
                             fuzz::utf16Text(data + head, size - head)};
    for (const QString& text : texts) {
        const QuickReading r = readQuickPhrase(text, now, gaps);
        if (r.task.has_value() == !r.reason.isEmpty())
            fuzz::broken("a task and a reason, or neither");
        if (!r.task) continue;
        const QuickTask& t = *r.task;
        if (r.understood.isEmpty()) fuzz::broken("a task without what was understood");
        const auto time = parseDateText(t.time);
        if (!time || time->days() != 0 || t.time.size() != 5) fuzz::broken("not a time of day");
        const bool dated = t.type == TypeOnDate || t.type == TypeFromDate;
        if (t.type < TypeOnDate || t.type > TypeFromDate) fuzz::broken("no such type");
        if (dated != !t.date.isEmpty()) fuzz::broken("a date where none belongs, or none");
        if (dated && !acceptsDateText(t.date)) fuzz::broken("a date the record refuses");
        if ((t.type == TypeOnWeekday) != (t.weekday >= 1 && t.weekday <= 7))
            fuzz::broken("a weekday where none belongs, or none");
        if (t.every < 0) fuzz::broken("a negative interval");
        if (!t.rule.isEmpty() && t.type != TypeFromDate)
            fuzz::broken("a rule on a type other than 3");
        if (t.message.isEmpty() && t.program.isEmpty()) fuzz::broken("nothing to do");
    }
    return 0;
}
