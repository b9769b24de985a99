// A check allocates nothing for the tasks that are not due: every heap
// allocation of this program is counted.
#include "countingmalloc.h"
#include "fakes.h"
#include "scheduler/taskcheck.h"
#include "taskcheckpeer.h"
#include "taskmix.h"
#include "tasks/clstasks.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(TaskCheckAllocations, NoneForTasksThatAreNotDue) {
    testing::ManualClock clock(DateTime::fromParts(2007, 12, 17, 12, 0, 0));
    testing::ScriptedMessageBoxes boxes;
    testing::RecordingProgramStarter starter;
    testing::ScriptedRandom random;
    clsTasks collection(QStringLiteral("/nonexistent"), clock, boxes);
    TaskCheck check(collection, clock, starter, random);
    int balloons = 0;
    check.displayBalloon = [&](const QString&, const QString&, std::int32_t) { ++balloons; };
    check.checkTime = DateTime::fromTime(12, 0, 0);
    const auto tasks = testing::makeTaskMix(clock, 1000, false);
    TaskCheckTestPeer::walk(check, tasks);  // today's date text is made once

    const long long before = testing::heapAllocations.load();
    TaskCheckTestPeer::walk(check, tasks);
    EXPECT_EQ(testing::heapAllocations.load() - before, 0);
    EXPECT_EQ(balloons, 2);
    EXPECT_EQ(check.balloonText, QString());
}

}  // namespace
}  // namespace velmora
