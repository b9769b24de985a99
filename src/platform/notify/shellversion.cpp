// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/notify/shellversion.h"

#include "platform/littleendian.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace velmora {

namespace {

// We read the whole 952-byte record, so we answer as the sixth version.
constexpr std::int16_t ShellMajor = 6;

// A null name is no match. The whole name is compared without regard to case, so "SHELL32.DLL"
// matches while the same name with a directory before it does not.
bool isShellModule(const char* fileName) {
    return fileName && QByteArray(fileName).compare(ShellModule, Qt::CaseInsensitive) == 0;
}

std::uint32_t pair(std::int16_t high, std::int16_t low) {
    // Each half goes through uint16_t first, so a negative low half cannot spread its sign bits
    // over the high one: pair(6, 0) is 0x00060000 and pair(0, -1) is 0x0000FFFF.
    return (std::uint32_t{static_cast<std::uint16_t>(high)} << 16) |
           static_cast<std::uint16_t>(low);
}
}  // namespace

std::vector<std::uint8_t> fixedFileInfoBlock(std::int16_t major, std::int16_t minor,
                                             std::int16_t build, std::int16_t revision) {
    // The zero fill matters: only the first 24 bytes are written below, and the other 28 stay 0.
    std::vector<std::uint8_t> b(FixedFileInfoSize, 0);
    putLe32(b.data() + 0, 0xFEEF04BDu);             // dwSignature
    putLe32(b.data() + 4, 0x00010000u);             // dwStrucVersion
    putLe32(b.data() + 8, pair(major, minor));      // dwFileVersionMS
    putLe32(b.data() + 12, pair(build, revision));  // dwFileVersionLS
    putLe32(b.data() + 16, pair(major, minor));     // dwProductVersionMS
    putLe32(b.data() + 20, pair(build, revision));  // dwProductVersionLS
    return b;
}

std::int32_t shellVersionInfoSize(const char* fileName, std::int32_t* handle) {
    // Cleared before the name is checked, so the handle is 0 for other files too.
    if (handle) *handle = 0;
    return isShellModule(fileName) ? static_cast<std::int32_t>(FixedFileInfoSize) : 0;
}

std::int32_t shellVersionInfo(const char* fileName, std::int32_t length, std::uint8_t* data) {
    if (!isShellModule(fileName) || !data || length <= 0) return 0;
    const std::vector<std::uint8_t> block = fixedFileInfoBlock(ShellMajor, 0, 0, 0);
    // A shorter length gets just the start of the block and still counts as success; in a longer
    // buffer the bytes after the 52nd are left as they were.
    std::memcpy(data, block.data(),
                std::min<std::size_t>(block.size(), static_cast<std::size_t>(length)));
    return 1;
}

std::int32_t shellVersionRoot(const std::uint8_t* block, const char* subBlock,
                              const std::uint8_t** buffer, std::uint32_t* length) {
    if (!block || !subBlock || std::strcmp(subBlock, "\\") != 0) return 0;
    // This points into the caller's block, not at a copy, so it is valid only as long as that
    // block.
    if (buffer) *buffer = block;
    if (length) *length = FixedFileInfoSize;
    return 1;
}

}  // namespace velmora
