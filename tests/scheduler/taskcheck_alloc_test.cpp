// SPDX-License-Identifier: GPL-3.0-or-later
// A check allocates nothing for the tasks that are not due.
#include "allocationcounter.h"
#include "fakes.h"
#include "scheduler/taskcheck.h"
#include "scheduler/tasksource.h"
#include "taskmix.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(TaskCheckAllocations, NoneForTasksThatAreNotDue) {
    if (!testing::allocationCounting()) GTEST_SKIP() << "allocations are not counted in this build";
    testing::ManualClock clock(DateTime::fromParts(2007, 12, 17, 12, 0, 0));
    testing::RecordingProgramStarter starter;
    testing::ScriptedRandom random;
    int balloons = 0;
    const auto tasks = testing::makeTaskMix(clock, 1000, false);
    const TaskListSource source(tasks);
    TaskCheck check(source, clock, starter, random);
    check.displayBalloon = [&](const QString&, const QString&, std::int32_t) { ++balloons; };
    check.CheckTasks(clock.now());  // today's date text is made once

    const long long before = testing::allocationCount();
    check.CheckTasks(clock.now());
    EXPECT_EQ(testing::allocationCount() - before, 0);
    EXPECT_EQ(balloons, 2);
    EXPECT_EQ(check.balloonText(), QString());
}

}  // namespace
}  // namespace velmora
