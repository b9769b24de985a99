#include "scheduler/taskcheck.h"

#include "hokku/mhokku.h"
#include "platform/clock.h"
#include "platform/programstarter.h"
#include "tasks/clstask.h"
#include "tasks/clstasks.h"

#include <QStringView>

#include <optional>

namespace velmora {

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

// The hokku word: the message in lower case with leading and trailing
// spaces removed (tabs and line breaks stay) is "хокку". Compared character
// by character so that a message that is not the word costs no allocation.
bool isHokkuWord(QStringView text) {
    static constexpr char16_t kWord[] = u"хокку";
    constexpr qsizetype kLen = 5;
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text[b] == u' ') ++b;
    while (e > b && text[e - 1] == u' ') --e;
    if (e - b != kLen) return false;
    for (qsizetype i = 0; i < kLen; ++i) {
        if (text[b + i].toLower() != QChar(kWord[i])) return false;
    }
    return true;
}

}  // namespace

TaskCheck::TaskCheck(clsTasks& tasks, const Clock& clock, ProgramStarter& starter,
                     RandomSource& random)
    : tasks_(tasks), clock_(clock), starter_(starter), random_(random) {}

void TaskCheck::CheckTasks() {
    walk(tasks_.Count(), [this](std::int16_t i) -> clsTask& { return *tasks_.task(i); });
}

void TaskCheck::walk(std::int16_t count, const std::function<clsTask&(std::int16_t)>& taskAt) {
    balloonText.clear();
    failures_.clear();
    for (std::int16_t i = 0; i < count; ++i) {
        // One task that fails (a program that cannot be started, a date that
        // does not compute) costs neither the program nor the other tasks
        // their turn: the error is kept for the host and the walk goes on.
        try {
            checkTask(taskAt(i));
        } catch (const AppError& e) {
            failures_.push_back(e);
        }
    }
    if (displayBalloon) displayBalloon(QStringLiteral("Velmora"), balloonText, 1);
}

void TaskCheck::checkTask(clsTask& task) {
    // The date and time are read through the readers' parsed values: the
    // texts were parsed when they were written, and the readers' corrections
    // are the same as through the text readers.
    const std::int16_t type = task.TYPE_();
    switch (type) {
        case TypeOnDate: {
            const std::optional<DateTime> date = task.parsedDATE_();
            if (!date) return;  // an empty date text
            if (*date != clock_.today()) return;
            const DateTime time = task.parsedTIME_();
            if (time > checkTime) return;
            CheckRepeat(task, {type, *date, time});
            return;
        }
        case TypeOnWeekday: {
            if (clock_.today().weekdayFromMonday() != task.WDAY_()) return;
            const DateTime time = task.parsedTIME_();
            if (time > checkTime) return;
            CheckRepeat(task, {type, DateTime(), time});
            return;
        }
        case TypeDaily: {
            const DateTime time = task.parsedTIME_();
            if (time > checkTime) return;
            CheckRepeat(task, {type, DateTime(), time});  // its date is today, read when needed
            return;
        }
        case TypeFromDate: {
            const std::optional<DateTime> date = task.parsedDATE_();
            if (!date) return;  // an empty date text
            if (*date > clock_.today()) return;
            // On its first day the task is due from its time of day on; on
            // every later day in every check.
            const DateTime time = task.parsedTIME_();
            if (time <= checkTime || *date < clock_.today()) CheckRepeat(task, {type, *date, time});
            return;
        }
        default:
            return;  // a negative type is never due
    }
}

void TaskCheck::CheckRepeat(clsTask& task, const DueTask& due) {
    if (task.CYCL_() == CycleOnce) {
        // The start-up check also fires a once-only task whose time has passed.
        if (isStartup ? due.time <= checkTime : due.time == checkTime) FireTask(task);
        return;
    }
    const std::int16_t freq = task.FREQ_();
    if (freq == 0) {
        FireTask(task);
        return;
    }
    // The grid is counted from the anchor, the task's date at its time of
    // day. A weekday task has no date: its anchor is its time on day zero.
    // The anchor is taken from the parsed values, so a date text that
    // carries a time of day of its own still gives the task's date.
    const DateTime date = due.type == TypeDaily ? clock_.today() : due.date;
    const DateTime anchor =
        due.type == TypeOnWeekday
            ? due.time
            : DateTime::fromSeconds(date.datePart().seconds() + due.time.timePart().seconds());
    const DateTime checkMoment =
        DateTime::fromSeconds(clock_.today().seconds() + checkTime.seconds());
    const std::int32_t span = minuteBoundaries(anchor, checkMoment);
    if (span % freq == 0) FireTask(task);
}

void TaskCheck::FireTask(clsTask& task) {
    const QString& text = task.TEXT_();
    if (isHokkuWord(text)) {
        // A hokku task adds nothing in the start-up check; its program is never started.
        if (isStartup) return;
        balloonText += MakeHokku(random_, clock_);
        balloonText += kLineBreak;
        return;
    }
    if (!text.isEmpty()) {
        balloonText += text;
        balloonText += kLineBreak;
    }
    const QString& program = task.RUNA_();
    if (program.isEmpty()) return;
    starter_.start(program);
    balloonText += QStringLiteral("Старт: ");
    balloonText += program;
    balloonText += kLineBreak;
}

}  // namespace velmora
