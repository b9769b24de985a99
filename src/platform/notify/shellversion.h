// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

namespace velmora {

// The module whose version tells which layouts of the notification record
// the notification area understands.
inline constexpr char ShellModule[] = "shell32.dll";

// A version resource that holds just a VS_FIXEDFILEINFO (52 bytes, signature
// 0xFEEF04BD) with the given file version major.minor.build.revision: the
// block our notification layers answer for ShellModule.
std::vector<std::uint8_t> fixedFileInfoBlock(std::int16_t major, std::int16_t minor,
                                             std::int16_t build, std::int16_t revision);

inline constexpr std::uint32_t FixedFileInfoSize = 52;

}  // namespace velmora
