// SPDX-License-Identifier: GPL-3.0-or-later
// The next-run calculation and the first minute still to check, case by
// case; tests/scheduler/nextrunagainstcheck_test.cpp checks the calculation
// against the real minute gate and check.
#include "tasks/nextrun.h"

#include "fakes.h"
#include "platform/clockgaps.h"
#include "qtprinters.h"
#include "tasks/clstask.h"

#include <gtest/gtest.h>

#include <optional>

namespace velmora {
namespace {

using testing::ManualClock;

// A task's settings as a table row holds them.
struct Row {
    // 0 is on a date, 1 on a weekday, 2 daily, 3 from a date; the fields are wider than the task's
    // own 16-bit ones and are narrowed when the task is filled.
    int type;
    QString date;
    QString time;
    // 1 fires once on a day it is due, 0 repeats on the grid given by freq.
    int cycl;
    // Step of the grid in minutes. With cycl 0 a step of 0 still gives a run: asked from 09:00:01,
    // the task is next due at 09:01.
    int freq;
    // 1 is Monday; 0 matches no day, so such a weekday task has no next run.
    int wday;
};

// The moments the gate-driven test (tests/scheduler) does not reach: no program yet, and
// a minute whose tick has not come yet (a sleep, a slow tick).
TEST(FirstMinuteToCheck, BeforeTheGateAndBeforeTheTick) {
    const auto at = [](int h, int m, int s) { return DateTime::fromParts(2007, 12, 17, h, m, s); };
    const struct {
        const char* what;
        DateTime now;
        // The last minute that was checked, or nothing when the program has just started.
        std::optional<DateTime> last;
        // The start of a minute, at second 0. It may lie before now (after a sleep, 11:00:00 at
        // 11:00:30) or well after it: with the clock set back to 06:05:30, minutes up to 09:05
        // stay checked and the next is 09:06. The last two rows put the limit at about three hours
        // back; beyond it the current minute is checked anew.
        DateTime first;
    } cases[] = {
        {"a program started now checks from the next minute", at(9, 5, 40), std::nullopt,
         at(9, 6, 0)},
        {"... also at second 0", at(9, 5, 0), std::nullopt, at(9, 6, 0)},
        {"its minute checked", at(9, 5, 40), at(9, 5, 0), at(9, 6, 0)},
        {"the tick of this minute still to come", at(9, 6, 0), at(9, 5, 0), at(9, 6, 0)},
        {"after a sleep, the minute the next tick checks", at(11, 0, 30), at(9, 5, 0),
         at(11, 0, 0)},
        {"set back by the limit", at(6, 5, 30), at(9, 5, 0), at(9, 6, 0)},
        {"set back further: a new start", at(6, 4, 30), at(9, 5, 0), at(6, 4, 0)},
    };
    for (const auto& c : cases) EXPECT_EQ(firstMinuteToCheck(c.now, c.last), c.first) << c.what;
}

// A clock that jumps over one stretch of wall time.
class OneGap final : public ClockGaps {
  public:
    OneGap(DateTime begin, DateTime end) : gap_{begin, end} {}
    // The begin belongs to the gap and the end does not: the end is the first wall time the clock
    // really shows, and so the minute at which skipped tasks are caught up.
    std::optional<ClockGap> gapAt(DateTime wall) const override {
        if (gap_.begin <= wall && wall < gap_.end) return gap_;
        return std::nullopt;
    }
    // Finds a gap that overlaps the stretch from wall to until, including one already under way at
    // wall. A gap that ends exactly at wall is over and does not count.
    std::optional<ClockGap> nextGap(DateTime wall, DateTime until) const override {
        if (gap_.end > wall && gap_.begin < until) return gap_;
        return std::nullopt;
    }

  private:
    ClockGap gap_;
};

// The cases the behaviour names, one by one.
TEST(NextRun, NamedCases) {
    ManualClock clock(DateTime::fromParts(2007, 12, 17, 9, 5, 40));  // a Monday
    const NoClockGaps noGaps;
    const SystemClockGaps zone;  // the tests' zone: forward 02:00 to 03:00 on 29.03.2026
    // A jump of 30 hours, as a sleep of the clock: 17.12.2007 06:00 to 18.12 12:00.
    const OneGap longJump(DateTime::fromParts(2007, 12, 17, 6, 0, 0),
                          DateTime::fromParts(2007, 12, 18, 12, 0, 0));
    const DateTime spring = DateTime::fromDate(2026, 3, 29);
    const DateTime monday = DateTime::fromDate(2007, 12, 17);
    // Adds plain wall-clock seconds to a day, which must be given at midnight. No zone is applied,
    // so 03:00 on the spring day is 10800 seconds after midnight although the clock skips an hour
    // before it.
    const auto at = [](DateTime day, int h, int m) {
        return DateTime::fromSeconds(day.seconds() + h * 3600 + m * 60);
    };
    struct Case {
        const char* what;
        Row row;
        // The search includes this moment itself: a daily task at 09:00 asked from 09:00:00
        // answers 09:00, while one second later that minute is past.
        DateTime from;
        // Nothing means that the task will not run again.
        std::optional<DateTime> next;
        const ClockGaps* gaps = nullptr;  // none when not given
    };
    const DateTime mon0900 = at(monday, 9, 0);
    // A weekday grid is measured from its time on day zero, which the numbers place at 30.12.1899:
    // 17.12.2007 is day 39433, and 39433 * 1440 + 4 minutes is 8111932 steps of 7, hence 09:04.
    // With step 32767 the first fit on a Monday is 1852 steps on, 18.05.2015 00:04. The long jump
    // ends on 18.12 at 12:00, so its last 24 hours begin after 17.12 12:00: a task at 12:00 is
    // lost, one at 12:01 is caught up at the end.
    const Case cases[] = {
        {"a weekday grid counts from day zero",
         {1, {}, "09:00", 0, 7, 1},
         mon0900,
         at(monday, 9, 4)},
        {"a daily grid counts from the time", {2, {}, "09:00", 0, 7, 0}, mon0900, mon0900},
        {"periodic daily, later in the day",
         {2, {}, "09:00", 0, 15, 0},
         at(monday, 9, 5),
         at(monday, 9, 15)},
        {"a minute already begun is past",
         {2, {}, "09:00", 0, 0, 0},
         DateTime::fromSeconds(mon0900.seconds() + 1),
         at(monday, 9, 1)},
        {"once, tomorrow when today's has passed",
         {2, {}, "09:00", 1, 0, 0},
         at(monday, 9, 1),
         at(DateTime::fromDate(2007, 12, 18), 9, 0)},
        {"once on a past date", {0, "16.12.2007", "09:00", 1, 0, 0}, mon0900, std::nullopt},
        {"on a date without a valid date", {0, "abc", "09:00", 0, 0, 0}, mon0900, std::nullopt},
        {"a negative type", {-1, "17.12.2007", "10:00", 0, 0, 0}, mon0900, std::nullopt},
        {"weekday 0", {1, {}, "10:00", 0, 0, 0}, mon0900, std::nullopt},
        {"once at a time with seconds", {2, {}, "09:30:15", 1, 0, 0}, mon0900, std::nullopt},
        {"from a date: due all day after its first day",
         {3, "10.12.2007", "23:00", 0, 60, 0},
         at(monday, 0, 30),
         at(monday, 1, 0)},
        {"from a date with a time of its own: not on its first day",
         {3, "18.12.2007 08:00", "10:00", 1, 0, 0},
         mon0900,
         at(DateTime::fromDate(2007, 12, 19), 10, 0)},
        {"the weekly grid misses Mondays for years",
         {1, {}, "00:00", 0, 32767, 1},
         mon0900,
         at(DateTime::fromDate(2015, 5, 18), 0, 4)},
        {"once in the hour the clock skips: at the first minute after it",
         {2, {}, "02:30", 1, 0, 0},
         at(spring, 1, 0),
         at(spring, 3, 0),
         &zone},
        {"once in the skipped hour, from within it",
         {0, "29.03.2026", "02:30", 1, 0, 0},
         at(spring, 2, 45),
         at(spring, 3, 0),
         &zone},
        {"once in the skipped hour, after its catch-up: the next day",
         {2, {}, "02:30", 1, 0, 0},
         DateTime::fromSeconds(at(spring, 3, 0).seconds() + 1),
         at(DateTime::fromDate(2026, 3, 30), 2, 30),
         &zone},
        {"once with seconds in the skipped hour: caught up as a time passed",
         {3, "01.03.2026", "02:30:15", 1, 0, 0},
         at(spring, 0, 0),
         at(spring, 3, 0),
         &zone},
        {"once with seconds, never in a skipped hour",
         {2, {}, "09:30:15", 1, 0, 0},
         mon0900,
         std::nullopt,
         &zone},
        {"periodic in the skipped hour: its next grid minute",
         {2, {}, "02:30", 0, 60, 0},
         at(spring, 1, 0),
         at(spring, 3, 30),
         &zone},
        {"once more than 24 hours before the end of a jump: lost",
         {0, "17.12.2007", "12:00", 1, 0, 0},
         at(monday, 5, 0),
         std::nullopt,
         &longJump},
        {"once in a jump's last 24 hours: at its end",
         {0, "17.12.2007", "12:01", 1, 0, 0},
         at(monday, 5, 0),
         at(DateTime::fromDate(2007, 12, 18), 12, 0),
         &longJump},
        {"daily once in a long jump: its last day's time caught up",
         {2, {}, "08:00", 1, 0, 0},
         at(monday, 5, 0),
         at(DateTime::fromDate(2007, 12, 18), 12, 0),
         &longJump},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new task for each row, so that no setting carries over from the row before.
        clsTask t(clock);
        t.TYPE_(static_cast<std::int16_t>(c.row.type));
        t.DATE_(c.row.date);
        t.TIME_(c.row.time);
        t.CYCL_(static_cast<std::int16_t>(c.row.cycl));
        t.FREQ_(static_cast<std::int16_t>(c.row.freq));
        t.WDAY_(static_cast<std::int16_t>(c.row.wday));
        // The start of the search is passed in, so the manual clock stays where it was set for all
        // rows.
        EXPECT_EQ(nextRun(t, c.from, c.gaps ? *c.gaps : noGaps), c.next);
    }
}

// The hour the clock skips is never checked: a periodic task fires at its
// first grid minute after it, and the hour shown twice is given once.
TEST(NextRun, PeriodicAcrossTheClockChanges) {
    ManualClock clock(DateTime::fromParts(2026, 3, 29, 1, 0, 0));
    const DateTime sunday = DateTime::fromDate(2026, 3, 29);
    const auto at = [](DateTime day, int h, int m) {
        return DateTime::fromSeconds(day.seconds() + h * 3600 + m * 60);
    };
    // The cycle is not set here: the expected grid times rest on a new task being periodic.
    clsTask periodic(clock);
    periodic.TYPE_(TypeDaily);
    periodic.TIME_(QStringLiteral("00:20"));
    periodic.FREQ_(45);  // 00:20, 01:05, 01:50, 02:35, 03:20
    // From 01:51 the next grid minute would be 02:35, but that hour is skipped, so the answer is
    // 03:20, four steps of 45 minutes after 00:20. No gaps are passed, so the default ones must
    // know the zone's change.
    EXPECT_EQ(nextRun(periodic, at(sunday, 1, 51)), at(sunday, 3, 20));
    // The hour shown twice in October: its minutes come once.
    EXPECT_EQ(nextRun(periodic, at(DateTime::fromDate(2026, 10, 25), 2, 0)),
              at(DateTime::fromDate(2026, 10, 25), 2, 35));
}

}  // namespace
}  // namespace velmora
