// SPDX-License-Identifier: GPL-3.0-or-later
#include "scheduler/rulecheck.h"

#include "platform/numbers.h"
#include "scheduler/minutegate.h"
#include "tasks/clstask.h"
#include "tasks/rulefirings.h"

namespace velmora {

namespace {

// The task's cursor, started afresh when what it was found for changed;
// nothing for a rule that cannot be read, reported once.
clsTask::RuleCursor* cursorOf(clsTask& task, RuleDue& unreadable) {
    clsTask::RuleCursor* c = task.ruleCursor();
    unreadable = RuleDue::No;
    if (!c) return nullptr;
    if (!task.repeatRule()->ok()) {
        if (!c->reported) unreadable = RuleDue::Unreadable;
        c->reported = true;
        return nullptr;
    }
    const std::optional<DateTime> date = task.parsedDATE_();
    const std::int64_t start =
        date ? date->datePart().seconds() + task.parsedTIME_().timePart().seconds() : -1;
    const std::int16_t cycl = task.CYCL_();
    const std::int16_t freq = task.FREQ_();
    if (c->valid && (c->start != start || c->cycl != cycl || c->freq != freq)) c->valid = false;
    if (!c->valid) {
        *c = clsTask::RuleCursor();
        c->start = start;
        c->cycl = cycl;
        c->freq = freq;
    }
    return c;
}

// Moves the cursor to cover minute.
void seek(clsTask& task, clsTask::RuleCursor& c, std::int64_t minute) {
    if (c.valid && minute >= c.from && (c.never || minute <= c.at)) return;
    const std::optional<RuleFiring> f = firstRuleFiring(task, minute);
    c.valid = true;
    c.from = minute;
    c.never = !f;
    c.at = f ? f->minute : 0;
}

}  // namespace

RuleDue ruleDueInMinute(clsTask& task, std::int64_t minute) {
    RuleDue unreadable;
    clsTask::RuleCursor* c = cursorOf(task, unreadable);
    if (!c) return unreadable;
    if (c->caughtUpAt == minute) return RuleDue::No;
    seek(task, *c, minute);
    return !c->never && c->at == minute ? RuleDue::Fire : RuleDue::No;
}

RuleDue ruleDueAtStartup(clsTask& task, DateTime now) {
    RuleDue unreadable;
    clsTask::RuleCursor* c = cursorOf(task, unreadable);
    if (!c) return unreadable;
    const std::int64_t minute = now.minuteNumber();
    if (task.CYCL_() == CycleOnce) {
        const std::int64_t today = floorDiv(minute, MinutesPerDay) * MinutesPerDay;
        const std::optional<std::int64_t> occ = ruleOccurrenceIn(task, today, minute);
        // An occurrence in this very minute but after now's second has not
        // passed: the minute is checked no more, so it counts as come.
        return occ ? RuleDue::Fire : RuleDue::No;
    }
    seek(task, *c, minute);
    return !c->never && c->at == minute ? RuleDue::Fire : RuleDue::No;
}

RuleDue ruleDueInCatchUp(clsTask& task, const SkippedMinutes& skipped, std::int64_t checkMinute) {
    RuleDue unreadable;
    clsTask::RuleCursor* c = cursorOf(task, unreadable);
    if (!c) return unreadable;
    if (!ruleOccurrenceIn(task, skipped.first.minuteNumber(), skipped.last.minuteNumber()))
        return RuleDue::No;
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
