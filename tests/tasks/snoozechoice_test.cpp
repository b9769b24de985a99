// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/snoozechoice.h"

#include "qtprinters.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

DateTime at(int y, int mo, int d, int h, int mi, int s = 0) {
    return DateTime::fromParts(y, mo, d, h, mi, s);
}

// Each choice from a moment with seconds: the minute it comes back, counted
// from the start of the minute it was chosen in (as the check counts).
TEST(SnoozeChoice, EachChoiceNamesTheMinuteItComesBack) {
    const DateTime now = at(2007, 12, 17, 23, 50, 40);
    const std::vector<int> minutes = {5, 10, 15, 30, 60, 180};
    ASSERT_EQ(snoozeSpans().size(), minutes.size());
    const DateTime expected[] = {at(2007, 12, 17, 23, 55), at(2007, 12, 18, 0, 0),
                                 at(2007, 12, 18, 0, 5),   at(2007, 12, 18, 0, 20),
                                 at(2007, 12, 18, 0, 50),  at(2007, 12, 18, 2, 50)};
    for (std::size_t i = 0; i < minutes.size(); ++i) {
        SCOPED_TRACE(snoozeSpans()[i].label.toStdString());
        EXPECT_EQ(snoozeSpans()[i].minutes, minutes[i]);
        EXPECT_EQ(snoozeDueIn(now, snoozeSpans()[i].minutes), expected[i]);
    }
    EXPECT_EQ(snoozeSpans()[4].label, QStringLiteral("Отложить на час"));
}

// «до завтра» is the same time of day tomorrow: across midnight, the end of
// a month and a year, and the clock changes (the wall time, not 24 hours).
TEST(SnoozeChoice, UntilTomorrowKeepsTheTimeOfDay) {
    const struct {
        DateTime now, due;
    } cases[] = {
        {at(2007, 12, 17, 9, 5, 40), at(2007, 12, 18, 9, 5)},
        {at(2007, 12, 31, 23, 59, 59), at(2008, 1, 1, 23, 59)},
        {at(2026, 3, 28, 9, 0), at(2026, 3, 29, 9, 0)},    // the night the clock goes forward
        {at(2026, 3, 28, 2, 30), at(2026, 3, 29, 2, 30)},  // a minute the clock skips
        {at(2026, 10, 24, 9, 0), at(2026, 10, 25, 9, 0)},  // the night it goes back
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(momentText(c.now).toStdString());
        EXPECT_EQ(snoozeDueTomorrow(c.now), c.due);
    }
}

// «до …»: today while that minute is to come, else tomorrow; only a time of
// day is one.
TEST(SnoozeChoice, UntilATimeOfDayTodayOrTomorrow) {
    const DateTime now = at(2007, 12, 17, 14, 30, 20);
    const struct {
        const char* typed;
        std::optional<DateTime> due;
    } cases[] = {
        {"18:00", at(2007, 12, 17, 18, 0)},
        {" 14:31 ", at(2007, 12, 17, 14, 31)},
        {"14:30", at(2007, 12, 18, 14, 30)},  // the minute it is now: tomorrow
        {"9:15", at(2007, 12, 18, 9, 15)},
        {"00:00", at(2007, 12, 18, 0, 0)},
        {"24:00", std::nullopt},
        {"18:00:30", std::nullopt},
        {"18.12.2007", std::nullopt},
        {"18.12.2007 09:00", std::nullopt},
        {"завтра", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(snoozeDueAt(now, QString::fromUtf8(c.typed)), c.due);
    }
}

}  // namespace
}  // namespace velmora
