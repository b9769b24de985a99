// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/notify/callbackposition.h"

#include "platform/numbers.h"

#include <cmath>
#include <limits>
#include <optional>

namespace velmora {

namespace {

// The host window's reading of a callback position (halves to even); nothing
// for a position out of range.
std::optional<long> decode(double x, float twipsPerPixel) {
    const std::optional<std::int32_t> r = roundHalfEvenTo<std::int32_t>(x);
    if (!r) return std::nullopt;
    const std::int32_t low = *r & 255;
    return static_cast<long>(
        roundHalfEven(static_cast<double>(low) / static_cast<double>(twipsPerPixel)));
}

}  // namespace

float callbackX(std::int32_t message, float twipsPerPixel) {
    const float natural = static_cast<float>(message) * twipsPerPixel;
    const long wanted = message & 255;
    if (!(twipsPerPixel > 0) || decode(natural, twipsPerPixel) == wanted) return natural;

    // The nearest whole position with a low byte that decodes to the offset:
    // a multiple of 256 next to the natural one, plus such a low byte.
    const double block = std::floor(static_cast<double>(natural) / 256.0) * 256.0;
    std::optional<double> best;
    for (double base : {block - 256.0, block, block + 256.0}) {
        for (int low = 0; low < 256; ++low) {
            const double x = base + low;
            if (x < 0) continue;
            if (decode(x, twipsPerPixel) != wanted) continue;
            if (!best || std::fabs(x - natural) < std::fabs(*best - natural)) best = x;
        }
    }
    return best ? static_cast<float>(*best) : natural;
}

}  // namespace velmora
