// SPDX-License-Identifier: GPL-3.0-or-later
#include "scheduler/minutegate.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace velmora {
namespace {

// Milliseconds of a local wall-clock moment.
std::int64_t at(int y, int mo, int d, int h, int m, int s, int ms = 0) {
    // DateTime counts from its own day zero in local wall time, without any zone offset. At the
    // spring change 01:59:59.900 and 03:00:00.400 are therefore an hour apart here, though only
    // half a second passes.
    return DateTime::fromParts(y, mo, d, h, m, s).seconds() * 1000 + ms;
}
// ... on Monday 17 December 2007.
std::int64_t at(int h, int m, int s, int ms = 0) {
    return at(2007, 12, 17, h, m, s, ms);
}

// The year is left out, so cases a year apart would read alike. The seconds are kept so that a
// check moment that is not at second 0 fails the comparison.
std::string minuteText(DateTime t) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02d.%02d %02d:%02d:%02d", t.day(), t.month(), t.hour(),
                  t.minute(), t.second());
    return buf;
}

// What the gate asked for: "" for nothing, else the check moment and the
// skipped minutes in brackets.
std::string text(const std::optional<MinuteCheck>& c) {
    // The empty string also serves as the signal in the tick loop to ask for a repeated minute.
    if (!c) return "";
    std::string out = minuteText(c->at);
    // Both ends of the range are included: a single skipped minute shows the same moment twice, as
    // in "[17.12 14:08:00 - 17.12 14:08:00]".
    if (c->missed)
        out += " [" + minuteText(c->missed->first) + " - " + minuteText(c->missed->last) + "]";
    return out;
}

using V = std::vector<std::string>;

// Each case runs one gate through a series of clock readings, so the outcome of a tick depends on
// the ticks before it.
TEST(MinuteGateTest, WhichMinuteEachTickChecksAndWhatItCatchesUp) {
    struct Case {
        const char* what;
        // The minute this moment lies in counts as checked: after a start at 14:07:35 a tick at
        // 14:07:59.980 yields nothing.
        std::int64_t startup;
        std::vector<std::int64_t> ticks;
        // One entry per tick, in the same order.
        V expected;
    };
    // The 30-hour case shows how the limit counts: at 14:01 the range starts at 14:02 the day
    // before, so the 1439 skipped minutes and the current one make 1440, or 24 hours. After a
    // small step back, the latest minute checked still decides what is new: with 10:30 checked, a
    // return to 09:00 and a jump to 11:00 catch up from 10:31, not from 09:01.
    const Case cases[] = {
        {"after the start-up check the next minute is checked at its second 0",
         at(14, 7, 35),
         {at(14, 7, 36), at(14, 7, 59, 999), at(14, 8, 0, 1), at(14, 8, 1, 1)},
         {"", "", "17.12 14:08:00", ""}},
        {"a tick late in the minute checks it at second 0",
         at(14, 7, 35),
         {at(14, 7, 59, 980), at(14, 8, 1, 10), at(14, 8, 2, 10), at(14, 9, 42, 500)},
         {"", "17.12 14:08:00", "", "17.12 14:09:00"}},
        {"two ticks in one second 0 check once",
         at(14, 7, 35),
         {at(14, 8, 0, 2), at(14, 8, 0, 998), at(14, 8, 1, 0)},
         {"17.12 14:08:00", "", ""}},
        {"an early tick waits for the minute",
         at(14, 7, 35),
         {at(14, 7, 59, 999), at(14, 8, 0, 0)},
         {"", "17.12 14:08:00"}},
        {"a minute without a tick is caught up by the next",
         at(14, 7, 35),
         {at(14, 7, 59, 900), at(14, 9, 0, 500)},
         {"", "17.12 14:09:00 [17.12 14:08:00 - 17.12 14:08:00]"}},
        {"asleep from 13:55 to 14:05",
         at(13, 54, 30),
         {at(13, 55, 0, 5), at(14, 5, 2, 300), at(14, 6, 0, 100)},
         {"17.12 13:55:00", "17.12 14:05:00 [17.12 13:56:00 - 17.12 14:04:00]", "17.12 14:06:00"}},
        {"asleep for 30 hours: the last 24 hours are caught up",
         at(8, 0, 30),
         {at(8, 1, 0, 200), at(2007, 12, 18, 14, 1, 0, 400)},
         {"17.12 08:01:00", "18.12 14:01:00 [17.12 14:02:00 - 18.12 14:00:00]"}},
        {"the spring change skips 02:00 to 02:59",
         at(2026, 3, 29, 1, 59, 30),
         {at(2026, 3, 29, 1, 59, 59, 900), at(2026, 3, 29, 3, 0, 0, 400)},
         {"", "29.03 03:00:00 [29.03 02:00:00 - 29.03 02:59:00]"}},
        {"the autumn change repeats 02:00 to 02:59: checked once, on to 03:00",
         at(2026, 10, 25, 2, 58, 30),
         {at(2026, 10, 25, 2, 59, 0, 300), at(2026, 10, 25, 2, 0, 0, 200),
          at(2026, 10, 25, 2, 30, 0, 100), at(2026, 10, 25, 2, 59, 59, 900),
          at(2026, 10, 25, 3, 0, 0, 200)},
         {"25.10 02:59:00", "25.10 02:00:00 s", "25.10 02:30:00 s", "25.10 02:59:00 s",
          "25.10 03:00:00"}},
        {"set back 5 minutes: the first minute not yet checked comes next",
         at(10, 29, 40),
         {at(10, 30, 0, 100), at(10, 25, 20, 500), at(10, 26, 0, 200), at(10, 30, 59),
          at(10, 31, 0, 100)},
         {"17.12 10:30:00", "17.12 10:25:00 s", "17.12 10:26:00 s", "17.12 10:30:00 s",
          "17.12 10:31:00"}},
        {"set back within a minute: each minute shown again is looked at once",
         at(10, 29, 40),
         {at(10, 30, 0, 100), at(10, 29, 10), at(10, 29, 11), at(10, 30, 0, 50), at(10, 30, 30),
          at(10, 31, 0, 100)},
         {"17.12 10:30:00", "17.12 10:29:00 s", "", "17.12 10:30:00 s", "", "17.12 10:31:00"}},
        {"set back exactly 3 hours: still no minute twice",
         at(10, 29, 40),
         {at(10, 30, 0, 100), at(7, 30, 10), at(7, 31, 0, 100)},
         {"17.12 10:30:00", "17.12 07:30:00 s", "17.12 07:31:00 s"}},
        {"set back 4 hours: a new start, minutes are checked as they come",
         at(14, 7, 35),
         {at(14, 8, 0, 100), at(10, 8, 0, 200), at(10, 9, 0, 100), at(10, 9, 30)},
         {"17.12 14:08:00", "17.12 10:08:00", "17.12 10:09:00", ""}},
        {"set back, then forward past the last checked minute: caught up from there",
         at(10, 29, 40),
         {at(10, 30, 0, 100), at(9, 0, 0, 100), at(11, 0, 0, 100)},
         {"17.12 10:30:00", "17.12 09:00:00 s",
          "17.12 11:00:00 [17.12 10:31:00 - 17.12 10:59:00]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MinuteGate gate;
        // This must come before the first tick, since it sets the minute from which later ones are
        // counted.
        const MinuteCheck startup = gate.startupCheck(c.startup);
        EXPECT_TRUE(startup.startup);
        // The start-up check keeps its seconds, 14:07:35 for instance, while the checks from ticks
        // are named by second 0. The division only drops the milliseconds.
        EXPECT_EQ(startup.at, DateTime::fromSeconds(c.startup / 1000));
        EXPECT_FALSE(startup.missed);
        V out;
        // A tick without a check asks for a repeated minute, as the host
        // does; one is shown with " s".
        for (std::int64_t t : c.ticks) {
            // The tick goes first, and the repeated minute is asked with the same reading only if
            // it gave no check. Asking also marks that minute as shown: after 10:29:10 gives
            // "10:29:00 s", 10:29:11 gives nothing.
            out.push_back(text(gate.tick(t)));
            if (out.back().empty())
                if (const std::optional<DateTime> m = gate.repeatedMinute(t))
                    out.back() = minuteText(*m) + " s";
        }
        EXPECT_EQ(out, c.expected);
    }
}

TEST(MinuteGateTest, AJitteringTimerChecksEveryMinuteExactlyOnceAndSkipsNone) {
    // A one-second timer whose ticks come 0.9 to 1.1 s apart for six hours.
    std::mt19937 random(42);
    // Even the longest gap is far below a minute, so every minute gets a tick and nothing may be
    // reported as missed. The fixed seed makes each run use the same intervals.
    std::uniform_int_distribution<int> interval(900, 1100);
    const std::int64_t start = at(9, 0, 17, 400);
    MinuteGate gate;
    gate.startupCheck(start);
    std::map<std::int64_t, int> checks;  // minute -> count
    std::int64_t now = start;
    while (now < start + 6 * 3600 * 1000) {
        now += interval(random);
        if (const auto c = gate.tick(now)) {
            // Checked within the minute it names.
            EXPECT_EQ(c->at.seconds(), now / 60000 * 60);
            EXPECT_FALSE(c->missed);
            ++checks[c->at.seconds()];
        }
    }
    // From 09:00:17.4 to just past 15:00:17.4 the new minutes are 09:01 to 15:00, which makes 360.
    // The size reveals a skipped minute, the counts below a doubled one.
    EXPECT_EQ(checks.size(), 6u * 60u);
    for (auto [minute, n] : checks) EXPECT_EQ(n, 1) << minute;
}

TEST(MinuteGateTest, TheNextTickIsArmedJustAfterTheNextWholeSecond) {
    const std::int64_t s = at(14, 7, 35);
    struct Case {
        std::int64_t now;
        // The wait to the next whole second, without the margin. On a whole second it is the full
        // 1000, not 0.
        int delay;
    };
    // Before day zero as well.
    const Case cases[] = {{s, 1000}, {s + 1, 999}, {s + 600, 400}, {s + 999, 1}, {-250, 250}};
    // For -250 the next whole second is 0, hence 250. A plain % keeps the negative sign in C++,
    // and 1000 - (-250) would wait 1250, a second too long.
    for (const Case& c : cases)
        EXPECT_EQ(MinuteGate::nextTickDelay(c.now), c.delay + MinuteGate::TickMarginMsecs) << c.now;
}

}  // namespace
}  // namespace velmora
