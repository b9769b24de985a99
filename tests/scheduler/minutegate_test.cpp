#include "scheduler/minutegate.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace velmora {
namespace {

// Milliseconds of a moment on 17 December 2007.
std::int64_t at(int h, int m, int s, int ms = 0) {
    return DateTime::fromParts(2007, 12, 17, h, m, s).seconds() * 1000 + ms;
}

class MinuteGateTest : public ::testing::Test {
  protected:
    MinuteGate gate;
    // The check times of the ticks given, "" for a tick that checks nothing.
    std::vector<std::string> run(std::initializer_list<std::int64_t> ticks) {
        std::vector<std::string> out;
        for (std::int64_t t : ticks) {
            const auto c = gate.tick(t);
            out.push_back(c ? std::to_string(c->hour()) + ":" + std::to_string(c->minute()) + ":" +
                                  std::to_string(c->second()) + "/" + std::to_string(c->days())
                            : "");
        }
        return out;
    }
};

using V = std::vector<std::string>;

TEST_F(MinuteGateTest, AfterTheStartupCheckTheNextMinuteIsCheckedAtItsSecondZero) {
    gate.startupCheck(at(14, 7, 35));
    EXPECT_EQ(run({at(14, 7, 36), at(14, 7, 59, 999), at(14, 8, 0, 1), at(14, 8, 1, 1)}),
              (V{"", "", "14:8:0/0", ""}));
}

TEST_F(MinuteGateTest, ALateTickChecksItsMinuteAtSecondZero) {
    gate.startupCheck(at(14, 7, 35));
    // The tick at :59.98 is followed by one at :01.01: second 0 had no tick.
    EXPECT_EQ(run({at(14, 7, 59, 980), at(14, 8, 1, 10), at(14, 8, 2, 10)}),
              (V{"", "14:8:0/0", ""}));
    // Much later in the minute, too.
    EXPECT_EQ(run({at(14, 9, 42, 500)}), (V{"14:9:0/0"}));
}

TEST_F(MinuteGateTest, TwoTicksInOneSecondZeroCheckOnce) {
    gate.startupCheck(at(14, 7, 35));
    EXPECT_EQ(run({at(14, 8, 0, 2), at(14, 8, 0, 998), at(14, 8, 1, 0)}), (V{"14:8:0/0", "", ""}));
}

TEST_F(MinuteGateTest, AnEarlyTickWaitsForTheMinute) {
    gate.startupCheck(at(14, 7, 35));
    EXPECT_EQ(run({at(14, 7, 59, 999), at(14, 8, 0, 0)}), (V{"", "14:8:0/0"}));
}

TEST_F(MinuteGateTest, ClockSetBackChecksMinutesAgainAndAJumpForwardSkipsThem) {
    gate.startupCheck(at(14, 7, 35));
    EXPECT_EQ(run({at(14, 8, 0, 5), at(13, 5, 10), at(13, 5, 30), at(13, 6, 0, 5)}),
              (V{"14:8:0/0", "13:5:0/0", "", "13:6:0/0"}));
    EXPECT_EQ(run({at(16, 0, 30), at(16, 0, 31), at(16, 1, 0, 3)}),
              (V{"16:0:0/0", "", "16:1:0/0"}));
}

TEST_F(MinuteGateTest, AJitteringTimerChecksEveryMinuteExactlyOnce) {
    // A one-second timer whose ticks come 0.9 to 1.1 s apart for six hours.
    std::mt19937 random(42);
    std::uniform_int_distribution<int> interval(900, 1100);
    const std::int64_t start = at(9, 0, 17, 400);
    gate.startupCheck(start);
    std::map<std::int64_t, int> checks;  // minute -> count
    std::int64_t now = start;
    while (now < start + 6 * 3600 * 1000) {
        now += interval(random);
        if (const auto c = gate.tick(now)) {
            // Checked within the minute it names.
            EXPECT_EQ(c->seconds(), (now / 60000) * 60 % 86400);
            ++checks[c->seconds()];
        }
    }
    EXPECT_EQ(checks.size(), 6u * 60u);
    for (auto [minute, n] : checks) EXPECT_EQ(n, 1) << minute;
}

TEST(MinuteGateDelayTest, TheNextTickIsArmedJustAfterTheNextWholeSecond) {
    const std::int64_t s = at(14, 7, 35);
    EXPECT_EQ(MinuteGate::nextTickDelay(s), 1000 + MinuteGate::TickMarginMsecs);
    EXPECT_EQ(MinuteGate::nextTickDelay(s + 1), 999 + MinuteGate::TickMarginMsecs);
    EXPECT_EQ(MinuteGate::nextTickDelay(s + 600), 400 + MinuteGate::TickMarginMsecs);
    EXPECT_EQ(MinuteGate::nextTickDelay(s + 999), 1 + MinuteGate::TickMarginMsecs);
    // Before day zero as well.
    EXPECT_EQ(MinuteGate::nextTickDelay(-250), 250 + MinuteGate::TickMarginMsecs);
}

}  // namespace
}  // namespace velmora
