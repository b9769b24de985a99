// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/notify/shellversion.h"

#include "platform/littleendian.h"

namespace velmora {

namespace {
std::uint32_t pair(std::int16_t high, std::int16_t low) {
    return (std::uint32_t{static_cast<std::uint16_t>(high)} << 16) |
           static_cast<std::uint16_t>(low);
}
}  // namespace

std::vector<std::uint8_t> fixedFileInfoBlock(std::int16_t major, std::int16_t minor,
                                             std::int16_t build, std::int16_t revision) {
    std::vector<std::uint8_t> b(FixedFileInfoSize, 0);
    putLe32(b.data() + 0, 0xFEEF04BDu);             // dwSignature
    putLe32(b.data() + 4, 0x00010000u);             // dwStrucVersion
    putLe32(b.data() + 8, pair(major, minor));      // dwFileVersionMS
    putLe32(b.data() + 12, pair(build, revision));  // dwFileVersionLS
    putLe32(b.data() + 16, pair(major, minor));     // dwProductVersionMS
    putLe32(b.data() + 20, pair(build, revision));  // dwProductVersionLS
    return b;
}

}  // namespace velmora
