// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/clock.h"

#include <cstdint>

namespace velmora::fuzz {

// A clock that stands still at a moment the target chooses.
class FixedClock final : public Clock {
  public:
    std::int64_t nowMsecs() const override { return ms; }
    std::int64_t ms = 0;
};

// Every few bytes of fuzz input as UTF-16 text, so that any unit (lone
// surrogates, NUL, U+FFFF) reaches the readers.
QString utf16Text(const std::uint8_t* data, std::size_t size);

// Stops the run with the message when a promise of the code does not hold.
[[noreturn]] void broken(const char* what);

}  // namespace velmora::fuzz
