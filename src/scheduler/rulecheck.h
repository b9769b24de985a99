// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/apperror.h"
#include "platform/datetime.h"

#include <cstdint>

namespace velmora {

class clsTask;
struct MissedMinutes;

// Whether a task with a repeat rule fires in a check (rulefirings.h says
// when it fires). The minute check keeps the task's next firing in the
// task's cursor and moves it only when the task fires or the clock leaves
// the stretch the cursor covers (a jump either way, a new rule, date or
// time), so a minute in which the task does not fire costs a comparison.
enum class RuleDue {
    No,
    Fire,
    // The rule cannot be read: the task never fires, and this is said once
    // for the task as read (each load reads it afresh).
    Unreadable,
};

// The minute check of minute (a minute number: seconds since day zero / 60):
// fires at each firing minute, except the one whose catch-up already fired
// the task in this check.
RuleDue ruleDueInMinute(clsTask& task, std::int64_t minute);
// The start-up check at the moment now: fires a once-only task whose
// occurrence today has passed (as the start-up check fires a once-only
// task whose time has passed), a periodic one in a minute it fires in.
RuleDue ruleDueAtStartup(clsTask& task, DateTime now);
// The catch-up of skipped minutes before the check of minute checkMinute:
// fires once when an occurrence lies in them (asleep, the clock put
// forward, the spring change), noting it so that the same check's minute
// does not fire the task again. occurrence, when given, gets the minute
// number of the occurrence caught up.
RuleDue ruleDueInCatchUp(clsTask& task, const MissedMinutes& skipped, std::int64_t checkMinute,
                         std::int64_t* occurrence = nullptr);

// The error box's error for a task whose rule cannot be read: it names the
// task by its number and message, gives the rule and libical's words (or
// ours). Number errnum::BadRepeatRule.
AppError unreadableRuleError(clsTask& task);

}  // namespace velmora
