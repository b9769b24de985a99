// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/notify/qtnotificationarea.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Follows the order of the Windows version calls: ask for the size, fill a block of that size,
// then look up the root entry in it.
TEST(QtNotificationAreaTest, AnswersTheShellVersionQueryWithSix) {
    QtNotificationArea area;
    std::int32_t handle = -1;
    const std::int32_t size = area.GetFileVersionInfoSizeA("shell32.dll", &handle);
    ASSERT_GT(size, 0);
    std::vector<std::uint8_t> block(static_cast<std::size_t>(size));
    area.GetFileVersionInfoA("shell32.dll", 0, size, block.data());
    const std::uint8_t* info = nullptr;
    std::uint32_t length = 0;
    ASSERT_EQ(area.VerQueryValueA(block.data(), "\\", &info, &length), 1);
    ASSERT_GE(length, 12u);
    // Bytes 10 and 11 hold the major file version, low byte first.
    EXPECT_EQ(info[10] | (info[11] << 8), 6);
    EXPECT_EQ(area.GetFileVersionInfoSizeA("other.dll", &handle), 0);
}

}  // namespace
}  // namespace velmora
