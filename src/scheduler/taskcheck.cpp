#include "scheduler/taskcheck.h"

#include "tasks/clstasks.h"

namespace velmora {

// Placeholder walk until the rules land: no task fires, the balloon call ends it.
TaskCheck::TaskCheck(clsTasks& tasks, const Clock& clock, ProgramStarter& starter,
                     RandomSource& random)
    : tasks_(tasks), clock_(clock), starter_(starter), random_(random) {}

void TaskCheck::CheckTasks() {
    balloonText.clear();
    failures_.clear();
    if (displayBalloon) displayBalloon(QStringLiteral("Velmora"), balloonText, 1);
}

void TaskCheck::CheckRepeat(clsTask&) {}
void TaskCheck::FireTask(clsTask&) {}

}  // namespace velmora
