// A check allocates nothing for the tasks that are not due.
#include "allocationcounter.h"
#include "fakes.h"
#include "scheduler/taskcheck.h"
#include "taskcheckpeer.h"
#include "taskmix.h"
#include "tasks/clstasks.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(TaskCheckAllocations, NoneForTasksThatAreNotDue) {
    if (!testing::allocationCounting()) GTEST_SKIP() << "allocations are not counted in this build";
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

    const long long before = testing::allocationCount();
    TaskCheckTestPeer::walk(check, tasks);
    EXPECT_EQ(testing::allocationCount() - before, 0);
    EXPECT_EQ(balloons, 2);
    EXPECT_EQ(check.balloonText, QString());
}

}  // namespace
}  // namespace velmora
