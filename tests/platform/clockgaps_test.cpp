// The gaps of the local clock in the tests' time zone, Europe/Berlin.
#include "platform/clockgaps.h"

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <optional>

namespace velmora {
namespace {

TEST(SystemClockGaps, TheHourSkippedInSpringAndNoneElse) {
    const SystemClockGaps gaps;
    const auto at = [](int y, int mo, int d, int h, int mi, int s) {
        return DateTime::fromParts(y, mo, d, h, mi, s);
    };
    const DateTime spring2026 = at(2026, 3, 29, 3, 0, 0);
    const DateTime spring2008 = at(2008, 3, 30, 3, 0, 0);
    const struct {
        DateTime wall;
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
            EXPECT_EQ(gaps.skippedUntil(c.wall), c.until);
        }
    }
    EXPECT_EQ(NoClockGaps().skippedUntil(at(2026, 3, 29, 2, 30, 0)), std::nullopt);
}

}  // namespace
}  // namespace velmora
