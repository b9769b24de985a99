// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/rulefirings.h"

#include "platform/datetime.h"
#include "platform/numbers.h"
#include "tasks/clstask.h"
#include "tasks/repeatrule.h"

namespace velmora {

namespace {

// The rule's first occurrence: the task's date at its time of day.
std::optional<DateTime> ruleStart(clsTask& task) {
    const std::optional<DateTime> date = task.parsedDATE_();
    if (!date) return std::nullopt;
    // Both values are reduced first, so only the day comes from the date and only the time of day
    // from the time.
    return DateTime::fromSeconds(date->datePart().seconds() +
                                 task.parsedTIME_().timePart().seconds());
}

// Asks from the start of the minute and rounds the answer down, so an occurrence at 09:00:30 is
// found from minute 09:00 and reported as that minute.
std::optional<std::int64_t> occurrenceFrom(const RepeatRule& rule, DateTime start,
                                           std::int64_t minute) {
    const std::optional<DateTime> t =
        rule.firstAtOrAfter(start, DateTime::fromMinuteNumber(minute));
    if (!t) return std::nullopt;
    return t->minuteNumber();
}

}  // namespace

std::optional<RuleFiring> firstRuleFiring(clsTask& task, std::int64_t from) {
    const RepeatRule* rule = task.repeatRule();
    if (!rule || !rule->ok()) return std::nullopt;
    const std::optional<DateTime> start = ruleStart(task);
    if (!start) return std::nullopt;
    const bool once = task.CYCL_() == CycleOnce;
    const std::int64_t every = task.FREQ_();
    // One occurrence a day at most (the time of day is the task's): the
    // day of `from`, then the days after it.
    std::int64_t day = floorDiv(from, MinutesPerDay);
    for (;;) {
        // Asks from the start of the day, not from `from`: an occurrence earlier that day still
        // governs the repeats due later in it.
        const std::optional<std::int64_t> occ = occurrenceFrom(*rule, *start, day * MinutesPerDay);
        if (!occ) return std::nullopt;
        const std::int64_t occDay = floorDiv(*occ, MinutesPerDay);
        if (*occ >= from) return RuleFiring{*occ, true};
        if (!once) {
            const std::int64_t last = (occDay + 1) * MinutesPerDay - 1;
            // The next step of the repeat at or after `from`. With an occurrence at 540 (09:00),
            // every 30 and from 605 (10:05), floorMod(-65, 30) is 25 and n is 630, 10:30. Zero is
            // handled apart because it cannot be a divisor.
            const std::int64_t n = every == 0 ? from : from + floorMod(*occ - from, every);
            if (n <= last) return RuleFiring{n, false};
        }
        // The day has nothing left to fire. Any occurrence found from the next day on lies after
        // `from`, so the second pass returns.
        day = occDay + 1;
    }
}

std::optional<std::int64_t> ruleOccurrenceIn(clsTask& task, std::int64_t first, std::int64_t last) {
    const RepeatRule* rule = task.repeatRule();
    if (!rule || !rule->ok()) return std::nullopt;
    const std::optional<DateTime> start = ruleStart(task);
    if (!start) return std::nullopt;
    const std::optional<std::int64_t> occ = occurrenceFrom(*rule, *start, first);
    // Both ends belong to the range. Repeats after an occurrence are not considered here.
    if (!occ || *occ > last) return std::nullopt;
    return occ;
}

}  // namespace velmora
