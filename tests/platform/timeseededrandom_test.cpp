// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/timeseededrandom.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace velmora {
namespace {

std::vector<double> draw(TimeSeededRandom& r, int n) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(r.next());
    return v;
}

TEST(TimeSeededRandom, SameSeedSameSequence) {
    TimeSeededRandom a;
    TimeSeededRandom b;
    a.reseed(32740.25f);
    b.reseed(32740.25f);
    EXPECT_EQ(draw(a, 20), draw(b, 20));
    // Seeds a quarter of a second apart give other sequences.
    b.reseed(32740.5f);
    a.reseed(32740.25f);
    EXPECT_NE(draw(a, 3), draw(b, 3));
}

// The seed moves the state on rather than replacing it: the timer gives the
// same seed at the same time of day and within its resolution, and each such
// reseed still leads somewhere new.
TEST(TimeSeededRandom, AnEqualSeedLaterGivesNewValues) {
    TimeSeededRandom r;
    r.reseed(32400.002f);
    const std::vector<double> first = draw(r, 3);
    r.reseed(32400.002f);
    EXPECT_NE(draw(r, 3), first);
    // Also with no draw between the two reseeds.
    TimeSeededRandom once;
    TimeSeededRandom twice;
    once.reseed(32400.002f);
    twice.reseed(32400.002f);
    twice.reseed(32400.002f);
    EXPECT_NE(draw(once, 3), draw(twice, 3));
}

TEST(TimeSeededRandom, UniformInUnitInterval) {
    TimeSeededRandom r;
    r.reseed(0.0f);
    std::array<int, 10> buckets{};
    constexpr int Draws = 100000;
    for (int i = 0; i < Draws; ++i) {
        const double v = r.next();
        ASSERT_GE(v, 0.0);
        ASSERT_LT(v, 1.0);
        ++buckets[static_cast<std::size_t>(v * 10)];
    }
    // The sequence is fixed by the seed, so this is no chance check: every
    // tenth holds close to a tenth of the draws.
    for (int b : buckets) {
        EXPECT_GT(b, Draws / 10 - 600);
        EXPECT_LT(b, Draws / 10 + 600);
    }
}

}  // namespace
}  // namespace velmora
