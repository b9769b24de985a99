// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/randomsource.h"

#include <cstdint>

namespace velmora {

// Uniform values in [0, 1) from a small 64-bit generator (xorshift64*),
// re-seeded from the seconds since midnight. A seed is mixed into the state
// the generator has reached, it does not replace it: two generators with the
// same history and the same seed give the same sequence, but a seed given
// again later (the same time of day on another day, or twice within the
// timer's resolution) gives new values.
class TimeSeededRandom final : public RandomSource {
  public:
    TimeSeededRandom();  // a fixed start, then re-seeded with 0
    void reseed(float secondsSinceMidnight) override;
    double next() override;

  private:
    std::uint64_t state_ = 0;
};

}  // namespace velmora
