// SPDX-License-Identifier: GPL-3.0-or-later
// The layer's callback position read back by the tray class's own decoding,
// at every scale from 30 to 600 dpi in quarter steps.
#include "platform/notify/callbackposition.h"
#include "tray/trayiconandballoon.h"

#include "fakenotificationarea.h"

#include <gtest/gtest.h>

#include <optional>

namespace velmora {
namespace {

TEST(CallbackPositionTest, DecodesToTheMessageAtEveryScale) {
    const std::int32_t messages[] = {512, 513, 514,  515,  516,  517,  518,  519,
                                     520, 521, 1024, 1025, 1026, 1027, 1028, 1029};
    float t = 15.0f;
    testing::RecordingNotificationArea area;
    TrayIconAndBalloon tray(area, [&t] { return t; });
    std::optional<std::int16_t> seen;
    tray.OnIcon = [&seen](std::int16_t& button) { seen = button; };

    for (int quarterDpi = 30 * 4; quarterDpi <= 600 * 4; ++quarterDpi) {
        t = static_cast<float>(1440.0 / (quarterDpi / 4.0));
        for (std::int32_t m : messages) {
            const int k = m & 255;
            // The decoding keeps one byte of X: beyond it no X can say k.
            if (k * t > 255.0f) continue;
            float x = callbackX(m, t);
            float y = 0.0f;
            seen.reset();
            tray.CallEvent(x, y);
            ASSERT_EQ(seen, k) << "dpi " << quarterDpi / 4.0 << " message " << m << " x " << x;
        }
    }
}

TEST(CallbackPositionTest, KeepsMessageTimesTwipsWhereThatDecodes) {
    // Whole and half twips per pixel: X as it always was.
    for (float t : {15.0f, 7.5f, 20.0f, 10.0f}) {
        SCOPED_TRACE(t);
        for (std::int32_t m : {513, 517, 1029})
            EXPECT_EQ(callbackX(m, t), static_cast<float>(m) * t);
    }
    // Elsewhere the nearest whole position that decodes: at 100 dpi a
    // right-button release is 7489 (7444.8 decoded to 1).
    EXPECT_EQ(callbackX(517, 14.4f), 7489.0f);
}

}  // namespace
}  // namespace velmora
