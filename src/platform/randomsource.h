// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace velmora {

// A pseudo-random source of uniform values in [0, 1) that can be re-seeded
// from the time of day.
class RandomSource {
  public:
    RandomSource() = default;
    RandomSource(const RandomSource&) = delete;
    RandomSource& operator=(const RandomSource&) = delete;
    virtual ~RandomSource() = default;

    virtual void reseed(float secondsSinceMidnight) = 0;
    virtual double next() = 0;
};

}  // namespace velmora
