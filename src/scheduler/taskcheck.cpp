// SPDX-License-Identifier: GPL-3.0-or-later
#include "scheduler/taskcheck.h"

#include "hokku/mhokku.h"
#include "platform/clock.h"
#include "platform/linebreaks.h"
#include "platform/notify/notifyicondata.h"
#include "platform/numbers.h"
#include "platform/programstarter.h"
#include "scheduler/balloonlines.h"
#include "scheduler/rulecheck.h"
#include "scheduler/tasksource.h"
#include "tasks/clstask.h"
#include "tasks/nextrun.h"
#include "tasks/quietrule.h"
#include "tasks/untildone.h"

#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <iterator>
#include <optional>

namespace velmora {

namespace {

// Sets what a walk fires for as long as the entry runs.
template <typename Pass>
class PassScope {
  public:
    PassScope(Pass& pass, Pass now) : pass_(pass) { pass_ = now; }
    ~PassScope() { pass_ = Pass::Minute; }
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;

  private:
    Pass& pass_;
};

// The hokku word: the message in lower case with leading and trailing
// spaces removed (tabs and line breaks stay) is "хокку". Compared character
// by character so that a message that is not the word costs no allocation.
bool isHokkuWord(QStringView text) {
    static constexpr char16_t Word[] = u"хокку";
    constexpr qsizetype Len = 5;
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text[b] == u' ') ++b;
    while (e > b && text[e - 1] == u' ') --e;
    if (e - b != Len) return false;
    for (qsizetype i = 0; i < Len; ++i) {
        if (text[b + i].toLower() != QChar(Word[i])) return false;
    }
    return true;
}

}  // namespace

TaskCheck::TaskCheck(const TaskSource& tasks, const Clock& clock, ProgramStarter& starter,
                     RandomSource& random)
    : tasks_(tasks), clock_(clock), starter_(starter), random_(random) {}

void TaskCheck::begin() {
    balloonText_.clear();
    warningText_.clear();
    soundWanted_ = false;
    importantWanted_ = false;
    offerDone_ = false;
    failures_.clear();
    journal_.clear();
    warnings_.clear();
    if (!heldBack_.empty()) heldBack_.clear();
    if (!repeatingFired_.empty()) repeatingFired_.clear();
    quiet_ = quiet && quiet();
}

void TaskCheck::end() {
    // The warnings ahead, collected in the same walk, come after the firings.
    if (!warningText_.isEmpty()) balloonText_ += warningText_;
    if (!warnings_.empty()) {
        journal_.insert(journal_.end(), std::make_move_iterator(warnings_.begin()),
                        std::make_move_iterator(warnings_.end()));
        warnings_.clear();
    }
    if (!displayBalloon) return;
    std::int32_t flags = soundWanted_ ? nid::NIIF_INFO : nid::NIIF_INFO | nid::NIIF_NOSOUND;
    if (importantWanted_) flags |= nid::NIIF_IMPORTANT;
    if (offerDone_) flags |= nid::NIIF_DONE_ACTION;
    displayBalloon(QStringLiteral("Velmora"), balloonText_, flags);
}

template <typename Visit>
void TaskCheck::walk(Visit&& visit) {
    const std::int16_t count = tasks_.Count();
    for (std::int16_t i = 0; i < count; ++i) {
        // One task that fails (a program that cannot be started, a date that
        // does not compute) costs neither the program nor the other tasks
        // their turn: the error is kept for the host and the walk goes on.
        try {
            visit(tasks_.task(i));
        } catch (const AppError& e) {
            failures_.push_back(e);
        }
    }
}

void TaskCheck::StartupCheck(DateTime now) {
    const PassScope scope(pass_, Pass::Startup);
    begin();
    moment_ = now;
    today_ = now.datePart();
    checkTime_ = now.timePart();
    bringBackSnoozed(now);
    const std::int64_t minute = now.minuteNumber();
    walk([this, minute](clsTask& task) {
        if (task.aheadMinutes() > 0) warnAhead(task, minute);
        checkTask(task);
    });
    bringBackReturns(now.minuteStart());
    end();
}

void TaskCheck::CheckTasks(DateTime minute, const std::optional<MissedMinutes>& skipped) {
    begin();
    moment_ = minute;
    if (skipped) {
        const PassScope scope(pass_, Pass::CatchUp);
        catchUp(*skipped);
    }
    today_ = minute.datePart();
    checkTime_ = minute.timePart();
    bringBackSnoozed(minute);
    const std::int64_t minuteNumber = minute.minuteNumber();
    walk([this, minuteNumber](clsTask& task) {
        if (task.aheadMinutes() > 0) warnAhead(task, minuteNumber);
        checkTask(task);
    });
    bringBackReturns(minute);
    end();
}

void TaskCheck::CheckSnoozed(DateTime minute) {
    begin();
    moment_ = minute;
    bringBackSnoozed(minute);
    // A step back of the clock does not hold the reminders that come back.
    bringBackReturns(minute);
    if (!balloonText_.isEmpty()) end();
}

void TaskCheck::catchUp(const MissedMinutes& skipped) {
    const DateTime firstDay = skipped.first.datePart();
    const DateTime lastDay = skipped.last.datePart();
    const DateTime lastMinuteOfDay = DateTime::fromTime(23, 59, 0);
    // One walk in the collection's order; each task is tried on every day of
    // the span, and fires at most once.
    walk([&](clsTask& task) {
        fired_ = false;
        if (task.hasRule()) {
            std::int64_t occurrence = 0;
            const RuleDue due =
                ruleDueInCatchUp(task, skipped, moment_.minuteNumber(), &occurrence);
            onRuleDue(task, due, DateTime::fromMinuteNumber(occurrence));
            return;
        }
        for (DateTime day = firstDay; day <= lastDay && !fired_;
             day = DateTime::fromSeconds(day.seconds() + SecondsPerDay)) {
            today_ = day;
            catchUpFrom_ = day == firstDay ? skipped.first.timePart() : DateTime();
            checkTime_ = day == lastDay ? skipped.last.timePart() : lastMinuteOfDay;
            checkTask(task);
        }
    });
}

void TaskCheck::bringBackSnoozed(DateTime moment) {
    if (!takeSnoozed) return;
    try {
        for (const QString& lines : takeSnoozed(moment)) {
            balloonText_ += lines;
            // The lines may be those of several tasks: the entry names none.
            // It keeps them as a task's entry does, without the last break.
            noteSnoozedReturn(0, withoutTrailingBreaks(lines));
            if (quiet_) heldBack_.push_back(withoutTrailingBreaks(lines));
            if (snoozeReturned) snoozeReturned(moment, lines);
        }
    } catch (const AppError& e) {
        failures_.push_back(e);
    }
}

void TaskCheck::bringBackReturns(DateTime minute) {
    if (!untilDone) return;
    try {
        for (const RepeatingReminder& r : untilDone->takeDue(minute, quiet_)) {
            // A task that fired again in this check shows its new firing only.
            if (std::find(repeatingFired_.begin(), repeatingFired_.end(), r.taskId) !=
                repeatingFired_.end())
                continue;
            balloonText_ += r.lines;
            if (reminderWay(r.important, quiet_, r.sound, true).sounded) soundWanted_ = true;
            if (r.important) importantWanted_ = true;
            offerDone_ = true;
            JournalEntry& entry = journal_.emplace_back();
            entry.moment = moment_;
            entry.taskId = r.taskId;
            entry.lines = withoutTrailingBreaks(r.lines);
            entry.origin = FiringOrigin::Returned;
        }
    } catch (const AppError& e) {
        failures_.push_back(e);
    }
}

void TaskCheck::warnAhead(clsTask& task, std::int64_t minute) {
    const std::int16_t ahead = task.aheadMinutes();
    const std::int64_t target = minute + ahead;
    // The task's next firing is kept from one check to the next: a minute
    // that warns of nothing costs a comparison, and the firing is looked for
    // again only once the target has passed it (or the clock went back).
    clsTask::FiringCursor& c = task.warningCursor();
    if (!c.valid || target < c.from || (!c.never && target > c.at)) {
        const std::optional<NextFiring> next = nextFiring(task, DateTime::fromMinuteNumber(target));
        c.valid = true;
        c.from = target;
        c.never = !next;
        c.at = next ? next->at.minuteNumber() : 0;
    }
    if (c.never || c.at != target) return;
    const QString in = QStringLiteral("Через %1 мин.").arg(ahead);
    QStringList lines;
    if (!task.TEXT_().isEmpty()) lines << in + QStringLiteral(": ") + task.TEXT_();
    if (!task.RUNA_().isEmpty()) lines << in + QStringLiteral(" запустится: ") + task.RUNA_();
    if (lines.isEmpty()) return;
    const QString text = lines.join(ProgramLineBreak);
    warningText_ += text;
    warningText_ += ProgramLineBreak;
    soundFrom(task);
    JournalEntry& entry = warnings_.emplace_back();
    entry.moment = moment_;
    entry.taskId = task.ID;
    entry.lines = text;
    entry.origin = FiringOrigin::Warning;
}

void TaskCheck::checkTask(clsTask& task) {
    // The date and time are read through the readers' parsed values: the
    // texts were parsed when they were written, and the readers' corrections
    // are the same as through the text readers.
    const std::int16_t type = task.TYPE_();
    switch (type) {
        case TypeOnDate: {
            const std::optional<DateTime> parsed = task.parsedDATE_();
            if (!parsed) return;  // an empty date text
            const DateTime date = *parsed;
            if (date != today_) return;
            const DateTime time = task.parsedTIME_();
            if (time > checkTime_) return;
            CheckRepeat(task, {type, date, time});
            return;
        }
        case TypeOnWeekday: {
            if (today_.weekdayFromMonday() != task.WDAY_()) return;
            const DateTime time = task.parsedTIME_();
            if (time > checkTime_) return;
            CheckRepeat(task, {type, DateTime(), time});
            return;
        }
        case TypeDaily: {
            const DateTime time = task.parsedTIME_();
            if (time > checkTime_) return;
            CheckRepeat(task, {type, today_, time});
            return;
        }
        case TypeFromDate: {
            if (task.hasRule()) {
                checkRuleTask(task);
                return;
            }
            const std::optional<DateTime> parsed = task.parsedDATE_();
            if (!parsed) return;  // an empty date text
            const DateTime date = *parsed;
            if (date > today_) return;
            // On its first day the task is due from its time of day on; on
            // every later day in every check.
            const DateTime time = task.parsedTIME_();
            if (time <= checkTime_ || date < today_) CheckRepeat(task, {type, date, time});
            return;
        }
        default:
            return;  // a negative type is never due
    }
}

void TaskCheck::checkRuleTask(clsTask& task) {
    // The rule alone says when the task is due (the catch-up has its own).
    if (pass_ == Pass::Startup)
        onRuleDue(task, ruleDueAtStartup(task, moment_));
    else
        onRuleDue(task,
                  ruleDueInMinute(task, minuteOfSecond(today_.seconds() + checkTime_.seconds())));
}

void TaskCheck::onRuleDue(clsTask& task, RuleDue due, std::optional<DateTime> scheduled) {
    if (due == RuleDue::Fire) FireTask(task, scheduled);
    if (due == RuleDue::Unreadable) failures_.push_back(unreadableRuleError(task));
}

void TaskCheck::CheckRepeat(clsTask& task, const DueTask& due) {
    if (task.CYCL_() == CycleOnce) {
        switch (pass_) {
            case Pass::Minute:
                if (due.time == checkTime_) FireTask(task);
                return;
            case Pass::Startup:
                // The start-up check also fires a once-only task whose time has passed.
                if (due.time <= checkTime_)
                    FireTask(task, DateTime::fromSeconds(today_.seconds() + due.time.seconds()));
                return;
            case Pass::CatchUp:
                // A catch-up fires a once-only task whose time fell in the skipped span.
                if (catchUpFrom_ <= due.time && due.time <= checkTime_)
                    FireTask(task, DateTime::fromSeconds(today_.seconds() + due.time.seconds()));
                return;
        }
        return;
    }
    // Periodic tasks are not caught up: their next grid minute comes as usual.
    if (pass_ == Pass::CatchUp) return;
    const std::int16_t freq = task.FREQ_();
    if (freq == 0) {
        FireTask(task);
        return;
    }
    // The grid is counted from the anchor, the task's date at its time of
    // day. A weekday task has no date: its anchor is its time on day zero.
    // The anchor is taken from the parsed values, so a date text that
    // carries a time of day of its own still gives the task's date.
    const DateTime anchor =
        due.type == TypeOnWeekday
            ? due.time
            : DateTime::fromSeconds(due.date.datePart().seconds() + due.time.timePart().seconds());
    const DateTime checkMoment = DateTime::fromSeconds(today_.seconds() + checkTime_.seconds());
    const std::int32_t span = minuteBoundaries(anchor, checkMoment);
    if (span % freq == 0) FireTask(task);
}

JournalEntry& TaskCheck::noteFiring(const clsTask& task, const QString& lines) {
    JournalEntry& entry = journal_.emplace_back();
    entry.moment = moment_;
    entry.taskId = task.ID;
    entry.lines = lines;
    switch (pass_) {
        case Pass::Minute:
            entry.origin = FiringOrigin::Minute;
            break;
        case Pass::Startup:
            entry.origin = FiringOrigin::Startup;
            break;
        case Pass::CatchUp:
            entry.origin = FiringOrigin::CatchUp;
            break;
    }
    return entry;
}

void TaskCheck::noteSnoozedReturn(std::int16_t taskId, const QString& lines) {
    JournalEntry& entry = journal_.emplace_back();
    entry.moment = moment_;
    entry.taskId = taskId;
    entry.lines = lines;
    entry.origin = FiringOrigin::Snoozed;
}

void TaskCheck::soundFrom(const clsTask& task) {
    const TaskOptions& o = task.OPTIONS();
    if (reminderWay(o.important, quiet_, o.sound, false).sounded) soundWanted_ = true;
    if (o.important) importantWanted_ = true;
}

void TaskCheck::reminderFrom(const clsTask& task, const QString& lines) {
    const TaskOptions& o = task.OPTIONS();
    const bool repeating = o.untilDoneMinutes > 0;
    if (reminderWay(o.important, quiet_, o.sound, repeating).heldBack) heldBack_.push_back(lines);
    if (!repeating || !untilDone) return;
    offerDone_ = true;
    repeatingFired_.push_back(task.ID);
    untilDone->fired(task.ID, lines + ProgramLineBreak, o, moment_);
}

bool TaskCheck::optionsLetFire(const clsTask& task, std::optional<DateTime> scheduled) const {
    const TaskOptions& o = task.OPTIONS();
    if (o.paused) return false;
    if (o.skips(moment_.minuteStart()) || (scheduled && o.skips(*scheduled))) return false;
    // What fell while the task was paused is not made up after it.
    if (scheduled && o.resumed && *scheduled < *o.resumed) return false;
    // Nor an occurrence another machine that syncs the task has seen to:
    // asked only for a late firing, never in a plain minute's check.
    if (scheduled && acknowledgedUpTo) {
        const std::optional<DateTime> seen = acknowledgedUpTo(task.ID);
        if (seen && *scheduled <= *seen) return false;
    }
    return true;
}

void TaskCheck::FireTask(clsTask& task, std::optional<DateTime> scheduled) {
    // A firing the options hold back still counts as the catch-up's one.
    fired_ = true;
    if (!optionsLetFire(task, scheduled)) return;
    const QString& text = task.TEXT_();
    if (isHokkuWord(text)) {
        // A hokku task adds nothing in the start-up check nor in a catch-up;
        // its program is never started.
        if (pass_ != Pass::Minute) return;
        const QString hokku = MakeHokku(random_, clock_);
        balloonText_ += hokku;
        balloonText_ += ProgramLineBreak;
        soundFrom(task);
        noteFiring(task, hokku);
        reminderFrom(task, hokku);
        return;
    }
    if (!text.isEmpty()) {
        balloonText_ += text;
        balloonText_ += ProgramLineBreak;
        soundFrom(task);
        reminderFrom(task, text);
    }
    const QString& program = task.RUNA_();
    if (program.isEmpty() && !task.heldProgram().isEmpty()) {
        // A program from the calendar server that this machine has not
        // allowed: the message shows and says so; nothing is started.
        JournalEntry& entry = noteFiring(task, text);
        entry.commandLine = task.heldProgram();
        entry.result = ProgramResult::Held;
        balloonText_ += heldProgramLine();
        balloonText_ += ProgramLineBreak;
        soundFrom(task);
        return;
    }
    if (program.isEmpty()) {
        if (!text.isEmpty()) noteFiring(task, text);
        return;
    }
    JournalEntry& entry = noteFiring(task, text);
    entry.commandLine = program;
    try {
        entry.pid = starter_.start(program);
        entry.result = ProgramResult::Started;
    } catch (const AppError& e) {
        entry.result = e.number() == errnum::RefusedCommandLine ? ProgramResult::Refused
                                                                : ProgramResult::Failed;
        entry.errorNumber = e.number();
        entry.errorText = e.description();
        throw;
    }
    balloonText_ += startLinePrefix();
    balloonText_ += program;
    balloonText_ += ProgramLineBreak;
    soundFrom(task);
}

}  // namespace velmora
