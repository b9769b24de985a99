// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/notify/traymessages.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Vector equality compares order as well as content: a context click must give 516 before 517, a
// double click 515 alone, and an unknown reason an empty list.
TEST(TrayMessages, ActivationsBecomeTheCallbackMessages) {
    using V = std::vector<std::int32_t>;
    EXPECT_EQ(callbackMessages(QSystemTrayIcon::Context), (V{516, 517}));
    EXPECT_EQ(callbackMessages(QSystemTrayIcon::Trigger), (V{513, 514}));
    EXPECT_EQ(callbackMessages(QSystemTrayIcon::DoubleClick), (V{515}));
    EXPECT_EQ(callbackMessages(QSystemTrayIcon::MiddleClick), (V{519, 520}));
    EXPECT_EQ(callbackMessages(QSystemTrayIcon::Unknown), V{});
}

}  // namespace
}  // namespace velmora
