// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/taskchoice.h"

#include "fakes.h"
#include "qtprinters.h"
#include "tasks/clstask.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::ManualClock;

DateTime at(int d, int h, int m) {
    return DateTime::fromParts(2007, 12, d, h, m, 0);
}

TEST(TaskChoice, WordsReadBackAndNothingElseIsAChoice) {
    for (TaskChoice c :
         {TaskChoice::Pause, TaskChoice::Resume, TaskChoice::Skip, TaskChoice::Unskip}) {
        SCOPED_TRACE(taskChoiceWord(c).toStdString());
        EXPECT_EQ(taskChoiceFromWord(taskChoiceWord(c)), c);
    }
    for (const char* w : {"", "Pause", "paus", "pause ", "remove", "unpause"}) {
        SCOPED_TRACE(w);
        EXPECT_EQ(taskChoiceFromWord(QString::fromLatin1(w)), std::nullopt);
    }
}

// A daily 09:00 task, asked on Monday 17.12.2007 at 09:05 (today's 09:00 has
// passed): a skip names Tuesday's firing, a second skip keeps it, an unskip
// gives it back; a paused task and one that never fires again have nothing
// to skip; a resume notes its moment, so that nothing missed is made up.
TEST(TaskChoice, SkipNamesTheNextFiringAndIsRefusedWhereThereIsNone) {
    ManualClock clock{at(17, 9, 5)};
    const DateTime first = at(17, 9, 6);
    clsTask daily(clock);
    daily.TYPE_(TypeDaily);
    daily.TIME_(QStringLiteral("09:00"));
    daily.CYCL_(CycleOnce);

    EXPECT_EQ(applyTaskChoice(daily, TaskChoice::Skip, first, clock.now()), std::nullopt);
    EXPECT_EQ(daily.OPTIONS().skippedFiring, at(18, 9, 0));
    EXPECT_TRUE(skipsNextFiring(daily, first));
    EXPECT_EQ(applyTaskChoice(daily, TaskChoice::Skip, first, clock.now()), std::nullopt);
    EXPECT_EQ(daily.OPTIONS().skippedFiring, at(18, 9, 0)) << "a skip ahead stays";
    // Once that firing has passed, the skip skips nothing any more.
    EXPECT_FALSE(skipsNextFiring(daily, at(18, 9, 1)));
    EXPECT_EQ(applyTaskChoice(daily, TaskChoice::Unskip, first, clock.now()), std::nullopt);
    EXPECT_FALSE(skipsNextFiring(daily, first));

    EXPECT_EQ(applyTaskChoice(daily, TaskChoice::Pause, first, clock.now()), std::nullopt);
    EXPECT_TRUE(daily.OPTIONS().paused);
    EXPECT_TRUE(applyTaskChoice(daily, TaskChoice::Skip, first, clock.now()).has_value());
    EXPECT_EQ(applyTaskChoice(daily, TaskChoice::Resume, first, at(17, 12, 0)), std::nullopt);
    EXPECT_FALSE(daily.OPTIONS().paused);
    EXPECT_EQ(daily.OPTIONS().resumed, at(17, 12, 0));

    clsTask passed(clock);
    passed.TYPE_(TypeOnDate);
    passed.DATE_(QStringLiteral("16.12.2007"));
    passed.TIME_(QStringLiteral("09:00"));
    passed.CYCL_(CycleOnce);
    const std::optional<QString> why =
        applyTaskChoice(passed, TaskChoice::Skip, first, clock.now());
    ASSERT_TRUE(why);
    EXPECT_TRUE(why->contains(QStringLiteral("больше не запустится"))) << why->toStdString();
    EXPECT_FALSE(passed.OPTIONS().skippedFiring);
}

}  // namespace
}  // namespace velmora
