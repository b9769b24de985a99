// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/littleendian.h"

#include <gtest/gtest.h>

#include <array>

namespace velmora {
namespace {

using Bytes = std::array<std::uint8_t, 6>;

// Each value is written one byte into a field of 0xAA guard bytes, so that a
// write that spills over either end shows.
TEST(LittleEndian, ValuesAreLeastSignificantByteFirst) {
    const struct {
        int width;  // in bytes
        std::uint32_t value;
        Bytes bytes;
    } cases[] = {
        {4, 0x00000000u, {0xAA, 0x00, 0x00, 0x00, 0x00, 0xAA}},
        {4, 0x000001F8u, {0xAA, 0xF8, 0x01, 0x00, 0x00, 0xAA}},  // 504, the record's size
        {4, 0xFEEF04BDu, {0xAA, 0xBD, 0x04, 0xEF, 0xFE, 0xAA}},
        {4, 0xFFFFFFFFu, {0xAA, 0xFF, 0xFF, 0xFF, 0xFF, 0xAA}},
        {4, 0x80000000u, {0xAA, 0x00, 0x00, 0x00, 0x80, 0xAA}},
        {2, 0x0006u, {0xAA, 0x06, 0x00, 0xAA, 0xAA, 0xAA}},
        {2, 0x0430u, {0xAA, 0x30, 0x04, 0xAA, 0xAA, 0xAA}},  // 'а', as a UTF-16 unit
        {2, 0xFFFFu, {0xAA, 0xFF, 0xFF, 0xAA, 0xAA, 0xAA}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " bytes, " << c.value);
        Bytes b;
        b.fill(0xAA);
        if (c.width == 4) {
            putLe32(b.data() + 1, c.value);
            EXPECT_EQ(getLe32(c.bytes.data() + 1), c.value);
        } else {
            putLe16(b.data() + 1, static_cast<std::uint16_t>(c.value));
            EXPECT_EQ(getLe16(c.bytes.data() + 1), c.value);
        }
        EXPECT_EQ(b, c.bytes);
    }
}

}  // namespace
}  // namespace velmora
