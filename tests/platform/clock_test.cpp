// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/clock.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "qtprinters.h"

namespace velmora {
namespace {

using testing::ManualClock;

TEST(Clock, TodayAndTheTimeFollowTheReading) {
    // One second before midnight: 999 ms more still read as 23:59:59 of the 17th, since the
    // fraction is dropped, and the next millisecond starts the 18th.
    ManualClock clock(DateTime::fromParts(2007, 12, 17, 23, 59, 59));
    clock.advanceMsecs(999);
    EXPECT_EQ(clock.todayText(), "17.12.2007");
    EXPECT_EQ(clock.today(), DateTime::fromDate(2007, 12, 17));
    EXPECT_EQ(clock.now().timePart(), DateTime::fromTime(23, 59, 59));
    clock.advanceMsecs(1);
    EXPECT_EQ(clock.todayText(), "18.12.2007");
    EXPECT_EQ(clock.now().timePart(), DateTime::fromTime(0, 0, 0));
    clock.advanceMsecs(-1);  // the clock set back
    EXPECT_EQ(clock.todayText(), "17.12.2007");

    // Rounds down, not towards zero: -1 ms is second -1, on the day before day zero, 30.12.1899.
    clock.setMsecs(-1);  // a millisecond before day zero
    EXPECT_EQ(clock.now(), DateTime::fromSeconds(-1));
    EXPECT_EQ(clock.todayText(), "29.12.1899");
}

}  // namespace
}  // namespace velmora
