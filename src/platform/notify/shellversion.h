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

// The real notification area's answers to the version query of
// ShellModule (another file has no version here): the sixth version, as it
// reads the whole 952-byte record. The size of the block and its handle 0;
// the block, cut to length; the VS_FIXEDFILEINFO at the block's start for
// the root "\\". 0 for anything else, else 1 (the size for the first).
std::int32_t shellVersionInfoSize(const char* fileName, std::int32_t* handle);
std::int32_t shellVersionInfo(const char* fileName, std::int32_t length, std::uint8_t* data);
std::int32_t shellVersionRoot(const std::uint8_t* block, const char* subBlock,
                              const std::uint8_t** buffer, std::uint32_t* length);

}  // namespace velmora
