// SPDX-License-Identifier: GPL-3.0-or-later
// The gaps of the local clock in the tests' time zone, Europe/Berlin.
#include "platform/clockgaps.h"

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <optional>

namespace velmora {
namespace {

// A gap is half open: 02:00:00, its first skipped second, lies in it, while 03:00:00, the first
// time shown again, does not.
TEST(SystemClockGaps, TheHourSkippedInSpringAndNoneElse) {
    const SystemClockGaps gaps;
    const auto at = [](int y, int mo, int d, int h, int mi, int s) {
        return DateTime::fromParts(y, mo, d, h, mi, s);
    };
    const DateTime spring2026 = at(2026, 3, 29, 3, 0, 0);
    const DateTime spring2008 = at(2008, 3, 30, 3, 0, 0);
    const struct {
        DateTime wall;
        // The end of the gap that holds the wall time, or empty if the clock does show that time.
        std::optional<DateTime> until;
    } cases[] = {
        {at(2026, 3, 29, 1, 59, 59), std::nullopt},
        {at(2026, 3, 29, 2, 0, 0), spring2026},
        {at(2026, 3, 29, 2, 59, 59), spring2026},
        {at(2026, 3, 29, 3, 0, 0), std::nullopt},
        {at(2008, 3, 30, 2, 30, 0), spring2008},
        {at(2026, 10, 25, 2, 30, 0), std::nullopt},  // shown twice, not skipped
        {at(2026, 3, 30, 2, 30, 0), std::nullopt},
        {at(2007, 12, 17, 2, 30, 0), std::nullopt},
    };
    for (int pass = 0; pass < 2; ++pass) {  // the second pass reads what was kept
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(c.wall));
            const std::optional<ClockGap> gap = gaps.gapAt(c.wall);
            EXPECT_EQ(gap ? std::optional(gap->end) : std::nullopt, c.until);
            if (gap) {
                // The skipped stretch is one hour, so a gap that ends at 03:00 begins at 02:00.
                EXPECT_EQ(gap->begin, DateTime::fromSeconds(gap->end.seconds() - 3600));
            }
        }
    }
    // The same half hour that is skipped in Berlin: without gaps there is nothing to find.
    EXPECT_EQ(NoClockGaps().gapAt(at(2026, 3, 29, 2, 30, 0)), std::nullopt);
}

// The search starts with the gap the wall time is in and stops before the end of the stretch. From
// 03:00 on 29.03.2026 the gap of that day is over, so a search up to 01.03.2027 finds nothing and
// one up to 01.06.2027 finds 28.03.2027.
TEST(SystemClockGaps, TheNextGapInAStretch) {
    const SystemClockGaps gaps;
    const auto day = [](int y, int mo, int d) { return DateTime::fromDate(y, mo, d); };
    const auto at = [](int y, int mo, int d, int h, int mi) {
        return DateTime::fromParts(y, mo, d, h, mi, 0);
    };
    const struct {
        DateTime wall;
        // Here the end of the stretch searched; the end of the gap expected is in the next field.
        DateTime until;
        std::optional<DateTime> end;
    } cases[] = {
        {day(2026, 1, 1), day(2027, 1, 1), at(2026, 3, 29, 3, 0)},
        {at(2026, 3, 29, 2, 30), day(2026, 3, 30), at(2026, 3, 29, 3, 0)},  // the one it is in
        {at(2026, 3, 29, 3, 0), day(2027, 3, 1), std::nullopt},
        {at(2026, 3, 29, 3, 0), day(2027, 6, 1), at(2027, 3, 28, 3, 0)},  // over many blocks
        {day(2026, 3, 1), at(2026, 3, 29, 2, 0), std::nullopt},           // begins at the end
        {day(2026, 4, 1), day(2026, 10, 31), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.wall));
        const std::optional<ClockGap> gap = gaps.nextGap(c.wall, c.until);
        EXPECT_EQ(gap ? std::optional(gap->end) : std::nullopt, c.end);
    }
    EXPECT_EQ(NoClockGaps().nextGap(day(2026, 1, 1), day(2027, 1, 1)), std::nullopt);
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// Europe/Berlin, the tests' zone, goes back from 03:00 to 02:00 on 25.10.2026
// (01:00 UTC): 02:00 to 02:59 show twice, the second time from 01:00 UTC on.
TEST(ShownTwiceUntil, TheHourShownAgainInAutumnAndNoOtherTime) {
    // Takes the parts as UTC and counts seconds from 1970, so the local zone has no say in the
    // input. 01:20 on 25.10.2026 is then the moment when Berlin shows 02:20 for the second time.
    const auto unixOf = [](int y, int mo, int d, int h, int mi, int s) {
        return DateTime::fromParts(y, mo, d, h, mi, s).seconds() -
               DateTime::fromDate(1970, 1, 1).seconds();
    };
    const DateTime three = DateTime::fromParts(2026, 10, 25, 3, 0, 0);
    const struct {
        const char* what;
        std::int64_t t;
        // The wall time at which the repeated hour ends, given only during its second showing; the
        // first showing of the same wall time gives nothing.
        std::optional<DateTime> until;
    } cases[] = {
        {"02:20 the first time", unixOf(2026, 10, 25, 0, 20, 0), std::nullopt},
        {"02:59:59 the first time", unixOf(2026, 10, 25, 0, 59, 59), std::nullopt},
        {"02:00 the second time", unixOf(2026, 10, 25, 1, 0, 0), three},
        {"02:20 the second time", unixOf(2026, 10, 25, 1, 20, 0), three},
        {"02:59:59 the second time", unixOf(2026, 10, 25, 1, 59, 59), three},
        {"03:00 after it", unixOf(2026, 10, 25, 2, 0, 0), std::nullopt},
        {"the day after", unixOf(2026, 10, 26, 1, 20, 0), std::nullopt},
        {"the spring change", unixOf(2026, 3, 29, 1, 20, 0), std::nullopt},
        {"summer", unixOf(2026, 7, 1, 12, 0, 0), std::nullopt},
        {"2008's autumn change", unixOf(2008, 10, 26, 1, 30, 0),
         DateTime::fromParts(2008, 10, 26, 3, 0, 0)},
    };
    // In the spring row 01:20 UTC is already 03:20 in Berlin: an hour was skipped there and none
    // repeated, so nothing is expected.
    for (const auto& c : cases) EXPECT_EQ(shownTwiceUntil(c.t), c.until) << c.what;
}

}  // namespace
}  // namespace velmora
