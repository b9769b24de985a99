#pragma once

#include "platform/apperror.h"
#include "platform/datetime.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace velmora {

class Clock;
class ProgramStarter;
class RandomSource;
class clsTask;
class clsTasks;

// The minute check and its state, owned by the host window: checkTime,
// balloonText and isStartup are the host window's fields of the current
// check. The host sets checkTime (and isStartup for the start-up check),
// then calls CheckTasks.
class TaskCheck {
  public:
    using BalloonFn =
        std::function<void(const QString& title, const QString& text, std::int32_t flags)>;

    TaskCheck(clsTasks& tasks, const Clock& clock, ProgramStarter& starter, RandomSource& random);
    TaskCheck(const TaskCheck&) = delete;
    TaskCheck& operator=(const TaskCheck&) = delete;

    // The time of day of the current check (date part zero).
    DateTime checkTime;
    // The notification text collected during the current check.
    QString balloonText;
    // True only while the start-up check runs.
    bool isStartup = false;

    // Called once at the end of every check with the product name, the
    // collected text and 1 (the information icon).
    BalloonFn displayBalloon;

    // Walks the collection once and fires the due tasks. A task that fails
    // (a program that cannot be started) keeps its message line, the walk
    // goes on, and the error is kept in failures() for the host to report.
    void CheckTasks();
    // The errors of the last check, in the order they happened.
    const std::vector<AppError>& failures() const { return failures_; }

  private:
    friend class TaskCheckTestPeer;

    // What the due rule has already read of a task, so that the repeat rule
    // does not parse the same texts again.
    struct DueTask {
        std::int16_t type;
        // The parsed date; midnight of day zero for a weekday task and for a
        // daily one, whose date is today's and read only for its anchor.
        DateTime date;
        DateTime time;  // the parsed time
    };

    // The walk over any ordered collection: count read once, then index 0 up.
    void walk(std::int16_t count, const std::function<clsTask&(std::int16_t)>& taskAt);
    // Decides whether the task is due and hands it on. Allocates nothing for
    // a task that is not due.
    void checkTask(clsTask& task);
    void CheckRepeat(clsTask& task, const DueTask& due);
    void FireTask(clsTask& task);

    clsTasks& tasks_;
    const Clock& clock_;
    ProgramStarter& starter_;
    RandomSource& random_;
    std::vector<AppError> failures_;
};

}  // namespace velmora
