// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray/popupmenuhost.h"
#include "tray/trayiconandballoon.h"

#include "fakenotificationarea.h"

#include <gtest/gtest.h>

#include <QMenu>

namespace velmora {
namespace {

using testing::RecordingNotificationArea;

// Checks the order of the steps around showing the tray menu. The host notes its own call in the
// same recording area that logs the window calls, so area.calls holds one sequence across both
// objects. It also keeps the menu and the arguments it was given, for the test to compare
// afterwards.
class RecordingHost final : public PopupMenuHost {
  public:
    explicit RecordingHost(RecordingNotificationArea& area) : area_(area) {}
    void PopupMenu(QMenu& menu, const QVariant& f, const QVariant& x, const QVariant& y,
                   const QVariant& d) override {
        area_.note("PopupMenu");
        shown = &menu;
        flags = f;
        xs = x;
        ys = y;
        def = d;
    }
    QMenu* shown = nullptr;
    QVariant flags, xs, ys, def;

  private:
    // Held by reference, so the area must outlive the host.
    RecordingNotificationArea& area_;
};

TEST(TrayPopupTest, BringsTheWindowToFrontShowsTheMenuThenPostsTheEmptyMessage) {
    RecordingNotificationArea area;
    TrayIconAndBalloon tray(area, [] { return 15.0f; });
    tray.hwnd(0x1234);
    RecordingHost host(area);
    QMenu menu;
    // Only the flags are passed; the host still receives four values.
    tray.CallPopupMenu(host, menu, QVariant::fromValue<std::int16_t>(2));

    ASSERT_EQ(area.calls.size(), 3u);
    EXPECT_EQ(area.calls[0].name, "SetForegroundWindow");
    EXPECT_EQ(area.calls[0].hwnd, 0x1234);
    EXPECT_EQ(area.calls[1].name, "PopupMenu");
    EXPECT_EQ(area.calls[2].name, "PostMessageA");
    EXPECT_EQ(area.calls[2].hwnd, 0x1234);
    // Message 0 is WM_NULL, which does nothing itself.
    EXPECT_EQ(area.calls[2].message, 0);
    EXPECT_EQ(host.shown, &menu);
    EXPECT_EQ(host.flags.toInt(), 2);
    // The missing arguments stay missing.
    EXPECT_FALSE(host.xs.isValid());
    EXPECT_FALSE(host.ys.isValid());
    EXPECT_FALSE(host.def.isValid());
}

}  // namespace
}  // namespace velmora
