// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/littleendian.h"

namespace velmora {

// Splits and joins values by shifts, which work the same on any machine: 0x1234 is stored as 0x34,
// 0x12.
void putLe16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t getLe16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

void putLe32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t getLe32(const std::uint8_t* at) {
    std::uint32_t value = 0;
    // Widened before the shift: a byte promoted to int could overflow when moved up 24 bits.
    for (int i = 0; i < 4; ++i) value |= std::uint32_t{at[i]} << (8 * i);
    return value;
}

}  // namespace velmora
