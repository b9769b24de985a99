// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/twips.h"

#include <cmath>

namespace velmora {

double twipsPerPixel(double logicalDpi) {
    return logicalDpi > 0 ? TwipsPerInch / logicalDpi : DefaultTwipsPerPixel;
}

float twipsPerPixelFrom(const std::function<float()>& reader) {
    return reader ? reader() : DefaultTwipsPerPixel;
}

int twipsToPixels(double twips, double perPixel) {
    return static_cast<int>(std::lround(twips / perPixel));
}

QRect twipsRect(int left, int top, int width, int height, double perPixel) {
    const int x = twipsToPixels(left, perPixel);
    const int y = twipsToPixels(top, perPixel);
    // Right and bottom edges are rounded on their own, so that neighbours
    // laid out edge to edge in twips stay edge to edge in pixels.
    const int r = twipsToPixels(left + width, perPixel);
    const int b = twipsToPixels(top + height, perPixel);
    return QRect(x, y, r - x, b - y);
}

}  // namespace velmora
