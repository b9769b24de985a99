// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/timeseededrandom.h"

#include <bit>

namespace velmora {

namespace {

// splitmix64: spreads the few bits a seed carries over the whole state and
// never yields 0, which xorshift must not start from.
std::uint64_t mixSeed(std::uint64_t z) {
    z += 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return z == 0 ? 0x9E3779B97F4A7C15ULL : z;
}

}  // namespace

TimeSeededRandom::TimeSeededRandom() {
    reseed(0.0f);
}

void TimeSeededRandom::reseed(float secondsSinceMidnight) {
    // The seed moves the state on from where the draws left it; equal seeds
    // on later calls therefore lead to other sequences.
    state_ = mixSeed(state_ + mixSeed(std::bit_cast<std::uint32_t>(secondsSinceMidnight)));
}

double TimeSeededRandom::next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    const std::uint64_t r = state_ * 0x2545F4914F6CDD1DULL;
    // The top 53 bits as a double in [0, 1).
    return static_cast<double>(r >> 11) * 0x1.0p-53;
}

}  // namespace velmora
