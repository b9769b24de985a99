// SPDX-License-Identifier: GPL-3.0-or-later
// The repeat rule reader over any text: the input's first line is the rule,
// the rest its exception dates. A rule either reads, without a reason, or
// is refused with one and has no occurrences; the occurrences of a rule that
// reads come in order, from the moment asked, never on an exception date;
// the parts of a rule that reads are written back as a rule that reads and
// gives the same first occurrences.
#include "fuzzclock.h"
#include "tasks/repeatrule.h"

#include <cstddef>
#include <cstdint>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype line = text.indexOf(QLatin1Char('\n'));
    const QString ruleText = line < 0 ? text : text.left(line);
    const QString exceptions = line < 0 ? QString() : text.mid(line + 1);
    const RepeatRule rule = RepeatRule::read(ruleText, exceptions);
    const DateTime start = DateTime::fromParts(2027, 1, 31, 10, 0, 0);
    const DateTime from = DateTime::fromParts(2027, 3, 1, 0, 0, 0);
    const std::vector<DateTime> found = rule.occurrences(start, from, 3);
    if (rule.ok() != rule.error().isEmpty()) fuzz::broken("a refusal without a reason");
    if (!rule.ok()) {
        if (!found.empty()) fuzz::broken("a rule that cannot be read has occurrences");
        return 0;
    }
    DateTime last = DateTime::fromSeconds(from.seconds() - 1);
    for (const DateTime t : found) {
        if (t <= last) fuzz::broken("occurrences out of order");
        if (t.timePart() != start.timePart()) fuzz::broken("an occurrence at another time of day");
        for (const DateTime d : rule.exceptionDates())
            if (t.datePart() == d) fuzz::broken("an occurrence on an exception date");
        last = t;
    }
    if (!rule.parts().otherParts) {
        const RepeatRule again = RepeatRule::read(velmora::ruleText(rule.parts()), exceptions);
        if (!again.ok()) fuzz::broken("the parts written back do not read");
        if (again.occurrences(start, from, 3) != found)
            fuzz::broken("the parts written back give other occurrences");
    }
    return 0;
}
