// SPDX-License-Identifier: GPL-3.0-or-later
// The iCalendar reader over any bytes: it never fails; a file is refused as
// a whole or each event becomes a task or a reason; report titles are one
// harmless line; and each task read, written out and read again is the
// same task.
#include "fuzzclock.h"
#include "ical/calendarreader.h"
#include "ical/calendarwriter.h"

#include <cstddef>
#include <cstdint>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const DateTime today = DateTime::fromDate(2026, 12, 25);
    ReadOptions options;
    options.importPrograms = true;
    const CalendarFile file = readCalendar(
        QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), options,
        today);
    if (!file.error.isEmpty() && !file.entries.empty()) fuzz::broken("a refused file with events");
    std::vector<ExportedTask> tasks;
    for (const ImportEntry& e : file.entries) {
        if (e.task.has_value() == !e.notImported.isEmpty())
            fuzz::broken("neither a task nor a reason");
        for (const QChar ch : e.title)
            if (ch.unicode() < 0x20 || ch.unicode() == 0x202E) fuzz::broken("a control in a title");
        if (e.task) tasks.push_back({1, e.uid, *e.task});
    }
    const WrittenCalendar written = writeCalendar(tasks, today, 0);
    const CalendarFile back = readCalendar(written.text, options, today);
    if (!back.error.isEmpty()) fuzz::broken("a written file refused");
    std::size_t j = 0;
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        if (j >= back.entries.size()) fuzz::broken("a written task missing");
        const ImportEntry& b = back.entries[j++];
        if (!b.task || !(*b.task == tasks[i].task)) fuzz::broken("a task changed on its way back");
    }
    return 0;
}
