// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

namespace velmora {

class clsTask;

// When a task with a repeat rule fires, on a clock without gaps, in minute
// numbers (a wall time's seconds since day zero divided by 60, rounded
// down). The rule's occurrences (RepeatRule, from the task's date and time)
// fire at their minute; a periodic task (CYCL_ 0) then fires every FREQ_
// minutes after each occurrence to the end of its day (FREQ_ 0: every
// minute), so "every 30 minutes on weekdays from 09:00" is one task. A
// once-only task fires at its occurrences alone. The minute check and the
// next runs shown to the user both count from here.
struct RuleFiring {
    std::int64_t minute = 0;
    // The minute is an occurrence of the rule, not a repeat after one: a
    // check after skipped minutes catches an occurrence up.
    bool occurrence = false;

    bool operator==(const RuleFiring&) const = default;
};

// The first firing at or after minute `from`; nothing when the task has no
// rule, a rule that cannot be read, no date, or no firing any more.
std::optional<RuleFiring> firstRuleFiring(clsTask& task, std::int64_t from);
// The minute of the first occurrence in minutes first..last, if any.
std::optional<std::int64_t> ruleOccurrenceIn(clsTask& task, std::int64_t first, std::int64_t last);

}  // namespace velmora
