#pragma once

#include "platform/randomsource.h"

#include <cstdint>

namespace velmora {

// Uniform values in [0, 1) from a small 64-bit generator (xorshift64*),
// re-seeded from the seconds since midnight: the same seed always gives the
// same sequence.
class TimeSeededRandom final : public RandomSource {
  public:
    TimeSeededRandom();  // seeded as if re-seeded with 0
    void reseed(float secondsSinceMidnight) override;
    double next() override;

  private:
    std::uint64_t state_ = 0;
};

}  // namespace velmora
