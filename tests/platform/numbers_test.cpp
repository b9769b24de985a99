// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>

namespace velmora {
namespace {

// The result must not depend on the rounding mode the thread happens to be in. The zeros compare
// equal whatever their sign, so the -0.0 row checks the value and not the sign.
TEST(Numbers, HalvesRoundToTheEvenNeighbourInEveryRoundingMode) {
    const struct {
        double v, rounded;
    } cases[] = {
        {0.5, 0.0},
        {1.5, 2.0},
        {2.5, 2.0},
        {3.5, 4.0},
        {-0.5, -0.0},
        {-1.5, -2.0},
        {-2.5, -2.0},
        {0.49, 0.0},
        {0.51, 1.0},
        {-2.51, -3.0},
        {84.0, 84.0},
        {83.5, 84.0},
        {32767.5, 32768.0},
        {-32768.5, -32768.0},
        {4503599627370495.5, 4503599627370496.0},  // the last exact half below 2^52
        {1e300, 1e300},
    };
    for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        // A mode that cannot be set ends the test, since the loop would otherwise check the
        // previous mode again.
        ASSERT_EQ(std::fesetround(mode), 0);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.v << " mode " << mode);
            EXPECT_EQ(roundHalfEven(c.v), c.rounded);
        }
    }
    // The mode belongs to the thread and would carry over into the tests that run after this one.
    std::fesetround(FE_TONEAREST);
    EXPECT_TRUE(std::isnan(roundHalfEven(std::nan(""))));
    EXPECT_EQ(roundHalfEven(-std::numeric_limits<double>::infinity()),
              -std::numeric_limits<double>::infinity());
}

TEST(Numbers, RoundedIntoARangeOrNothing) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double v;
        std::optional<std::int16_t> value;
    } cases[] = {
        {32767.49, 32767},
        {32767.5, std::nullopt},
        {-32768.5, -32768},
        {-32768.51, std::nullopt},
        {-32769.0, std::nullopt},
        {12.5, 12},
        {std::nan(""), std::nullopt},
        {inf, std::nullopt},
        {-inf, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(roundHalfEvenTo<std::int16_t>(c.v), c.value);
    }
    EXPECT_EQ(roundHalfEvenTo<std::int32_t>(2147483647.4), 2147483647);
    // The tie goes to the even 2147483648, one above the largest 32-bit value.
    EXPECT_EQ(roundHalfEvenTo<std::int32_t>(2147483647.5), std::nullopt);
}

// -7 / 2 is -3.5 and gives -4, where the built-in division would cut it to -3. The remainder is
// then -7 - (-4 * 2) = 1 and takes the sign of the divisor.
TEST(Numbers, DivisionRoundsTowardsMinusInfinity) {
    const struct {
        std::int64_t a, b, quotient;
    } cases[] = {
        {7, 2, 3},
        {-7, 2, -4},
        {7, -2, -4},
        {-7, -2, 3},
        {6, 3, 2},
        {-6, 3, -2},
        {0, 5, 0},
        {-1, 60000, -1},
        {std::numeric_limits<std::int64_t>::min(), 1000, -9223372036854776},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
        EXPECT_EQ(floorDiv(c.a, c.b), c.quotient);
        // The remainder of the most negative value would overflow its product.
        if (c.a != std::numeric_limits<std::int64_t>::min()) {
            EXPECT_EQ(floorMod(c.a, c.b), c.a - c.quotient * c.b);
        }
    }
    EXPECT_EQ(floorMod(-1, 7), 6);
    EXPECT_EQ(ceilDiv(7, 2), 4);
    // -3.5 rounded up is -3.
    EXPECT_EQ(ceilDiv(-7, 2), -3);
    EXPECT_EQ(ceilDiv(6, 3), 2);
    const struct {
        std::int64_t msecs, seconds;
    } moments[] = {{0, 0}, {999, 0}, {1000, 1}, {-1, -1}, {-1000, -1}, {-1001, -2}};
    // Moments before zero round down too: -1 ms lies in second -1, and -1001 ms in second -2.
    for (const auto& m : moments) {
        SCOPED_TRACE(m.msecs);
        EXPECT_EQ(secondsFromMsecs(m.msecs), m.seconds);
    }
}

}  // namespace
}  // namespace velmora
