// SPDX-License-Identifier: GPL-3.0-or-later
#include "hokku/mhokku.h"

#include "fakes.h"
#include "hokku/hokkutables.h"
#include "platform/timeseededrandom.h"
#include "qtprinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace velmora {
namespace {

using testing::ManualClock;
using testing::ScriptedRandom;

QString line(std::size_t i) {
    return HokkuLines[i].toString();
}
QString ending(std::size_t i) {
    return HokkuEndings[i].toString();
}
QString joined(const QString& a, const QString& b, const QString& c) {
    return a + QStringLiteral("\r\n") + b + QStringLiteral("\r\n") + c;
}

TEST(MakeHokku, DrawRule) {
    struct Case {
        double r;
        std::size_t index;
    };
    // r × 84 to the nearest, halves to the even neighbour; 84, not 85.
    const Case cases[] = {{0.0, 0},        {0.5 / 84, 0},   {1.5 / 84, 2},   {2.5 / 84, 2},
                          {3.49 / 84, 3},  {83.5 / 84, 84}, {83.6 / 84, 84}, {0.9999999, 84},
                          {41.5 / 84, 42}, {42.5 / 84, 42}};
    ManualClock clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        ScriptedRandom random;
        random.values = {c.r, c.r, c.r};
        EXPECT_EQ(MakeHokku(random, clock), joined(line(c.index), line(c.index), ending(c.index)));
    }
}

TEST(MakeHokku, ThreeIndependentDrawsInOrder) {
    ManualClock clock;
    ScriptedRandom random;
    random.values = {1.0 / 84, 84.0 / 84 - 1e-9, 4.0 / 84};
    const QString h = MakeHokku(random, clock);
    EXPECT_EQ(h, joined(line(1), line(84), QStringLiteral("Сколько я буду стареть?")));
    EXPECT_EQ(h.count(QStringLiteral("\r\n")), 2);
    EXPECT_FALSE(h.endsWith(QStringLiteral("\r\n")));
}

TEST(MakeHokku, ReseedsFromTheTimeOfDayOnEveryCall) {
    ManualClock clock(DateTime::fromParts(2007, 12, 17, 9, 5, 40));
    clock.advanceMsecs(250);
    ScriptedRandom random;
    MakeHokku(random, clock);
    clock.advanceMsecs(60000);
    MakeHokku(random, clock);
    ASSERT_EQ(random.reseeds.size(), 2u);
    EXPECT_EQ(random.reseeds[0], 32740.25f);
    EXPECT_EQ(random.reseeds[1], 32800.25f);
}

// With the program's own generator: the timer's seed is the same for every
// call at one time of day (09:00:00 and its first milliseconds fall within one
// step of a 32-bit float), yet every verse is drawn anew.
TEST(MakeHokku, TheRealGeneratorGivesNewVersesForEqualSeeds) {
    TimeSeededRandom random;
    ManualClock clock(DateTime::fromParts(2007, 12, 17, 9, 0, 0));
    clock.advanceMsecs(1);
    std::vector<QString> verses;
    // Two hokku tasks in one check.
    verses.push_back(MakeHokku(random, clock));
    verses.push_back(MakeHokku(random, clock));
    // A daily task at 09:00 on the following days.
    for (int day = 18; day <= 23; ++day) {
        clock.set(DateTime::fromParts(2007, 12, day, 9, 0, 0), 1);
        verses.push_back(MakeHokku(random, clock));
    }
    for (std::size_t i = 0; i < verses.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(verses[i].count(QStringLiteral("\r\n")), 2);
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(verses[i], verses[j]) << j;
    }
}

// A source that fails or leaves [0, 1): the failing step is skipped, the
// others still run, the result is always a text.
class UnrulyRandom final : public RandomSource {
  public:
    void reseed(float) override {
        if (throwOnReseed) throw std::runtime_error("reseed");
    }
    double next() override {
        if (values.empty()) throw std::runtime_error("empty");
        const double v = values.front();
        values.pop_front();
        return v;
    }
    bool throwOnReseed = false;
    std::deque<double> values;
};

TEST(MakeHokku, FailingStepsAreSkipped) {
    ManualClock clock;
    {
        UnrulyRandom random;
        random.throwOnReseed = true;
        random.values = {0.0, 0.0, 0.0};
        EXPECT_EQ(MakeHokku(random, clock), joined(line(0), line(0), ending(0)));
    }
    {
        UnrulyRandom random;
        random.values = {1.5, 0.0, -0.1};
        EXPECT_EQ(MakeHokku(random, clock), QStringLiteral("\r\n") + line(0));
    }
    {
        UnrulyRandom random;
        random.values = {std::numeric_limits<double>::quiet_NaN(), 2.0 / 84};
        EXPECT_EQ(MakeHokku(random, clock), QStringLiteral("\r\n") + line(2));
    }
    {
        UnrulyRandom random;
        EXPECT_EQ(MakeHokku(random, clock), QString());
    }
}

}  // namespace
}  // namespace velmora
