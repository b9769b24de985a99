// SPDX-License-Identifier: GPL-3.0-or-later
#include "scheduler/rulecheck.h"

#include "platform/numbers.h"
#include "scheduler/minutegate.h"
#include "tasks/clstask.h"
#include "tasks/rulefirings.h"

#include <limits>

namespace velmora {

namespace {

// The task's cursor, covering minute; nothing for a task without a rule.
// A rule that cannot be read never fires, and is reported once.
clsTask::RuleCursor* cursorAt(clsTask& task, std::int64_t minute, RuleDue& unreadable) {
    unreadable = RuleDue::No;
    clsTask::RuleCursor* c = task.ruleCursor();
    if (!c) return nullptr;
    // The common case: the minute lies in the stretch the cursor covers.
    if (c->valid && minute >= c->from && (c->never || minute <= c->at)) return c;
    if (!task.repeatRule()->ok()) {
        if (!c->reported) unreadable = RuleDue::Unreadable;
        c->reported = true;
        c->valid = true;
        c->never = true;
        c->from = std::numeric_limits<std::int64_t>::min();
        return c;
    }
    const std::optional<RuleFiring> f = firstRuleFiring(task, minute);
    c->valid = true;
    c->from = minute;
    c->never = !f;
    c->at = f ? f->minute : 0;
    return c;
}

}  // namespace

RuleDue ruleDueInMinute(clsTask& task, std::int64_t minute) {
    RuleDue unreadable;
    const clsTask::RuleCursor* c = cursorAt(task, minute, unreadable);
    if (!c || c->never) return unreadable;
    return c->at == minute && c->caughtUpAt != minute ? RuleDue::Fire : RuleDue::No;
}

RuleDue ruleDueAtStartup(clsTask& task, DateTime now) {
    RuleDue unreadable;
    const std::int64_t minute = now.minuteNumber();
    const clsTask::RuleCursor* c = cursorAt(task, minute, unreadable);
    if (!c || !task.repeatRule()->ok()) return unreadable;
    if (task.CYCL_() == CycleOnce) {
        const std::int64_t today = floorDiv(minute, MinutesPerDay) * MinutesPerDay;
        const std::optional<std::int64_t> occ = ruleOccurrenceIn(task, today, minute);
        // An occurrence in this very minute but after now's second has not
        // passed: the minute is checked no more, so it counts as come.
        return occ ? RuleDue::Fire : RuleDue::No;
    }
    return !c->never && c->at == minute ? RuleDue::Fire : RuleDue::No;
}

RuleDue ruleDueInCatchUp(clsTask& task, const MissedMinutes& skipped, std::int64_t checkMinute,
                         std::int64_t* occurrence) {
    RuleDue unreadable;
    clsTask::RuleCursor* c = cursorAt(task, checkMinute, unreadable);
    if (!c || !task.repeatRule()->ok()) return unreadable;
    const std::optional<std::int64_t> occ =
        ruleOccurrenceIn(task, skipped.first.minuteNumber(), skipped.last.minuteNumber());
    if (!occ) return RuleDue::No;
    if (occurrence) *occurrence = *occ;
    c->caughtUpAt = checkMinute;
    return RuleDue::Fire;
}

AppError unreadableRuleError(clsTask& task) {
    const RepeatRule* rule = task.repeatRule();
    return AppError(
        errnum::BadRepeatRule,
        QStringLiteral("Задача %1 «%2» не будет срабатывать: её правило повторения "
                       "«%3» не читается (%4)")
            .arg(task.ID)
            .arg(task.TEXT_(), rule ? rule->text() : QString(), rule ? rule->error() : QString()));
}

}  // namespace velmora
