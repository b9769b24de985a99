/*
 * Builds a Windows VS_FIXEDFILEINFO block as bytes: pair joins two version numbers into one 32-bit
 * value, and put32 stores it low byte first whatever the host's byte order. Fields not written
 * stay 0.
 */
#include "platform/shellversion.h"

namespace velmora {

namespace {
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t pair(std::int16_t high, std::int16_t low) {
    // The casts to 16 bits prevent sign extension: a low of -1 becomes 0xFFFF and leaves the high
    // half alone.
    return (std::uint32_t{static_cast<std::uint16_t>(high)} << 16) |
           static_cast<std::uint16_t>(low);
}
}  // namespace

std::vector<std::uint8_t> fixedFileInfoBlock(std::int16_t major, std::int16_t minor,
                                             std::int16_t build, std::int16_t revision) {
    std::vector<std::uint8_t> b(FixedFileInfoSize, 0);
    put32(b, 0, 0xFEEF04BDu);             // dwSignature
    put32(b, 4, 0x00010000u);             // dwStrucVersion
    put32(b, 8, pair(major, minor));      // dwFileVersionMS
    put32(b, 12, pair(build, revision));  // dwFileVersionLS
    put32(b, 16, pair(major, minor));     // dwProductVersionMS
    put32(b, 20, pair(build, revision));  // dwProductVersionLS
    return b;
}

}  // namespace velmora
