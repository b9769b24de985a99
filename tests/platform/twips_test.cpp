// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/twips.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(Twips, ScaleWithTheScreen) {
    const struct {
        double dpi, perPixel;
        // At 96 dpi 1212 / 15 = 80.8 gives 81 and 288 / 15 = 19.2 gives 19; at 144 dpi 288 / 10 =
        // 28.8 gives 29.
        QRect date;  // the editor's date box, 840, 240, 1212 x 288 twips
    } screens[] = {
        {96.0, 15.0, QRect(56, 16, 81, 19)},   {144.0, 10.0, QRect(84, 24, 121, 29)},
        {192.0, 7.5, QRect(112, 32, 162, 38)}, {0.0, 15.0, QRect(56, 16, 81, 19)},  // no screen
        {-1.0, 15.0, QRect(56, 16, 81, 19)},
    };
    for (const auto& s : screens) {
        SCOPED_TRACE(s.dpi);
        EXPECT_EQ(twipsPerPixel(s.dpi), s.perPixel);
        EXPECT_EQ(twipsRect(840, 240, 1212, 288, twipsPerPixel(s.dpi)), s.date);
    }
}

TEST(Twips, LengthsRoundToTheNearestPixel) {
    // Halves go away from zero: 7.5 / 15 = 0.5 becomes 1 and -7.5 / 15 becomes -1, while 50 / 7.5
    // = 6.67 becomes 7.
    const struct {
        double twips, perPixel;
        int pixels;
    } cases[] = {
        {0.0, 15.0, 0},   {7.0, 15.0, 0},      {7.5, 15.0, 1}, {22.5, 15.0, 2},
        {-7.5, 15.0, -1}, {9456.0, 15.0, 630}, {50.0, 7.5, 7}, {4392.0, 10.0, 439},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.twips << " / " << c.perPixel);
        EXPECT_EQ(twipsToPixels(c.twips, c.perPixel), c.pixels);
    }
    // Neighbours edge to edge in twips stay edge to edge in pixels.
    const QRect left = twipsRect(0, 0, 1210, 100, 15.0);
    // 1210 / 15 = 80.67 rounds to 81, both as the left box's width and as the right box's x.
    // QRect::right() is x + width - 1, hence the + 1 below.
    const QRect right = twipsRect(1210, 0, 1210, 100, 15.0);
    EXPECT_EQ(left.right() + 1, right.left());
}

TEST(Twips, AnInjectedReaderOrTheDefault) {
    // An empty function must not be called; it stands for the default of 15.
    EXPECT_EQ(twipsPerPixelFrom({}), 15.0f);
    EXPECT_EQ(twipsPerPixelFrom([] { return 7.5f; }), 7.5f);
}

}  // namespace
}  // namespace velmora
