// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace velmora {

// The byte order of the notification area's records and version blocks:
// little-endian, least significant byte first, whatever the machine's own
// order is. `at` points at the first of the value's bytes.
void putLe16(std::uint8_t* at, std::uint16_t value);
std::uint16_t getLe16(const std::uint8_t* at);
void putLe32(std::uint8_t* at, std::uint32_t value);
std::uint32_t getLe32(const std::uint8_t* at);

}  // namespace velmora
