// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/apperror.h"
#include "platform/datetime.h"
#include "scheduler/minutegate.h"
#include "scheduler/rulecheck.h"
#include "tasks/journalentry.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace velmora {

class Clock;
class ProgramStarter;
class RandomSource;
class TaskSource;
class UntilDone;
class clsTask;

// The checks that fire tasks: the start-up check, and the minute check with
// the catch-up of the minutes the clock skipped. Each check walks the task
// source once per part, in its order, and ends with one balloon. The state of
// the current check (checkTime, balloonText, isStartup) is set by the check's
// own entry and can be read, never set, from outside.
class TaskCheck {
  public:
    using BalloonFn =
        std::function<void(const QString& title, const QString& text, std::int32_t flags)>;

    TaskCheck(const TaskSource& tasks, const Clock& clock, ProgramStarter& starter,
              RandomSource& random);
    TaskCheck(const TaskCheck&) = delete;
    TaskCheck& operator=(const TaskCheck&) = delete;

    // Called once at the end of every check with the product name, the
    // collected text and the information icon (NIIF_INFO), with NIIF_NOSOUND
    // unless a task that put lines into the balloon asks for the sound (a
    // snoozed reminder that comes back names no task and plays none).
    BalloonFn displayBalloon;
    // The snoozed reminders due at or before a moment, taken out of their
    // queue: their lines, each ending with "\r\n". May throw AppError (a
    // failure of the check's, reported as a program's is).
    std::function<std::vector<QString>(DateTime moment)> takeSnoozed;
    // The reminders that come back until marked done: each check gives it
    // the firings of the tasks that ask for it and brings back the ones due
    // (after the minute's own tasks, leaving out a task that fired again);
    // none, nothing comes back.
    UntilDone* untilDone = nullptr;
    // Whether the desktop asks for quiet («Не беспокоить»), read once at the
    // start of each check: a reminder that is not important then plays no
    // sound and does not come back (quietrule.h). Unset: never quiet.
    std::function<bool()> quiet;
    // Told of each snoozed reminder a check brings back: the check's moment
    // (local date and time) and the lines it put into the balloon.
    std::function<void(DateTime moment, const QString& lines)> snoozeReturned;
    // Up to when the task's reminders were seen to (AckStore: marked done,
    // snoozed or skipped on a machine that syncs it): a start-up check or a
    // catch-up does not fire an occurrence at or before it late. The
    // minute's own firings never ask. Unset: nothing was seen to.
    std::function<std::optional<DateTime>(std::int16_t taskId)> acknowledgedUpTo;

    // The start-up check at the local moment now (whole seconds): due tasks
    // fire as in a minute check, and so does every due once-only task whose
    // time of day has passed; a hokku task adds nothing.
    void StartupCheck(DateTime now);
    // The minute check at minute (local date and time, second 0). With
    // skipped minutes, the once-only tasks due in them fire first, once
    // each, as the start-up check fires a passed once-only task; periodic
    // tasks are not caught up. Then the snoozed reminders due by the minute
    // come back (their lines, no program), then the minute's own due tasks
    // fire. The start-up check brings snoozed reminders back before its
    // tasks, too. A task with a repeat rule fires by its rule (rulecheck.h):
    // the catch-up fires a skipped occurrence once, periodic or not.
    void CheckTasks(DateTime minute, const std::optional<MissedMinutes>& skipped = std::nullopt);
    // Both checks end with the warnings ahead: for each task whose options
    // ask for N minutes, when its next firing (paused tasks have none,
    // a skipped one is passed over) is N minutes after the check's minute,
    // a line «Через N мин.: <message>» and, for a program, «Через N мин.
    // запустится: <program>»; nothing is started, and the journal notes it
    // as a warning. Minutes the clock skipped are not warned of afterwards.
    // A minute the clock shows again after it went back (the gate's
    // repeatedMinute): only the snoozed reminders due by it come back, in a
    // balloon of their own; a minute with none shows no balloon, so the last
    // one stays.
    void CheckSnoozed(DateTime minute);

    // A task that fails (a program that cannot be started) keeps its
    // message line, the walk goes on, and the error is kept here for the
    // host to report: the errors of the last check, in the order they happened.
    const std::vector<AppError>& failures() const { return failures_; }
    // The journal entries of the last check, one for each task that fired
    // and did something, in the order they fired. Left empty (and costing
    // nothing) by a check that fires nothing.
    const std::vector<JournalEntry>& journalEntries() const { return journal_; }
    // The lines of the reminders the last check showed without a banner
    // because the desktop asked for quiet (not important), one item a task's
    // or snoozed reminder.
    const std::vector<QString>& heldBack() const { return heldBack_; }
    // Notes in the current check's journal that a snoozed reminder came back
    // with these lines; called by the check that shows them again.
    void noteSnoozedReturn(std::int16_t taskId, const QString& lines);
    // The time of day of the current (or last) check, date part zero.
    DateTime checkTime() const { return checkTime_; }
    // The notification text collected during the current (or last) check.
    const QString& balloonText() const { return balloonText_; }
    // True only while the start-up check runs.
    bool isStartup() const { return pass_ == Pass::Startup; }

  private:
    // What the current walk fires: a minute's due tasks, the start-up
    // check's, or the once-only tasks of skipped minutes.
    enum class Pass { Minute, Startup, CatchUp };

    // What the due rule has already read of a task, so that the repeat rule
    // does not parse the same texts again.
    struct DueTask {
        std::int16_t type;
        // The parsed date; midnight of day zero for a weekday task and for a
        // daily one, whose date is today's and read only for its anchor.
        DateTime date;
        DateTime time;  // the parsed time
    };

    void begin();
    void end();
    // Each task of the source in order, one failure costing only its task.
    template <typename Visit>
    void walk(Visit&& visit);
    void catchUp(const MissedMinutes& skipped);
    void bringBackSnoozed(DateTime moment);
    // The warning ahead of a task whose options ask for one, in the check of
    // minute (a minute number), collected apart until the check ends.
    void warnAhead(clsTask& task, std::int64_t minute);
    // Decides whether the task is due and hands it on. Allocates nothing for
    // a task that is not due.
    void checkTask(clsTask& task);
    // A task with a repeat rule in the minute check and the start-up check
    // (rulecheck.h), and what its rule's answer does.
    void checkRuleTask(clsTask& task);
    // scheduled: the occurrence a catch-up fires (the options may skip it).
    void onRuleDue(clsTask& task, RuleDue due, std::optional<DateTime> scheduled = std::nullopt);
    // The repeat of a task of the four plain types within its day, as the
    // first program had it: once at its time, or every FREQ_ minutes on the
    // grid counted from its date and time. Not the repeat rule (an RRULE),
    // which checkRuleTask asks; the name is the first program's own.
    void CheckRepeat(clsTask& task, const DueTask& due);
    // scheduled: the moment the task's schedule names for this firing when it
    // is not the check's own minute (a once-only time that a start-up check
    // or a catch-up fires late).
    void FireTask(clsTask& task, std::optional<DateTime> scheduled = std::nullopt);
    // Whether the task's options let this firing happen: not paused, not the
    // skipped firing, not a firing missed while paused.
    bool optionsLetFire(const clsTask& task, std::optional<DateTime> scheduled) const;
    JournalEntry& noteFiring(const clsTask& task, const QString& lines);
    // The task put lines into the balloon: it sounds when the task asks
    // (and the quiet lets it), and it makes the balloon important.
    void soundFrom(const clsTask& task);
    // The task's message lines went into the balloon: a task that asks for
    // it starts coming back until marked done; held back while quiet.
    void reminderFrom(const clsTask& task, const QString& lines);
    void bringBackReturns(DateTime minute);

    const TaskSource& tasks_;
    const Clock& clock_;
    ProgramStarter& starter_;
    RandomSource& random_;
    std::vector<AppError> failures_;
    std::vector<JournalEntry> journal_;
    std::vector<QString> heldBack_;
    // The tasks that fired in this check and come back until marked done.
    std::vector<std::int16_t> repeatingFired_;
    QString balloonText_;
    // The warnings ahead of the current check and their journal entries,
    // which follow the firings'.
    QString warningText_;
    std::vector<JournalEntry> warnings_;
    bool soundWanted_ = false;
    bool importantWanted_ = false;
    bool offerDone_ = false;
    bool quiet_ = false;
    Pass pass_ = Pass::Minute;
    // The date of the current check; the due rules read it as today.
    DateTime today_;
    DateTime checkTime_;
    // The local date and time the current check fires at.
    DateTime moment_;
    // In a catch-up: the first time of day of the skipped span on today_,
    // whose last one is checkTime_.
    DateTime catchUpFrom_;
    bool fired_ = false;
};

}  // namespace velmora
