// SPDX-License-Identifier: GPL-3.0-or-later
// Tray callbacks from the notification-area layer's delivery through the host
// window's Form_MouseDown and the tray class's CallEvent, at the screen
// densities and scale factors desktops use: each comes back as the event
// number of its message, and the menu opens on the right-button release and
// the balloon click only.
#include "scheduler/frmtimer.h"

#include "fakenotificationarea.h"
#include "fakes.h"
#include "platform/notify/qtnotificationarea.h"
#include "tasks/clstasks.h"
#include "tray/trayiconandballoon.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <string>
#include <vector>

namespace velmora {
namespace {

using namespace velmora::testing;

// The host with its pop-up menu operation recorded instead of shown.
class MenuRecordingHost final : public frmTimer {
  public:
    using frmTimer::frmTimer;
    void PopupMenu(QMenu& menu, const QVariant&, const QVariant&, const QVariant&,
                   const QVariant&) override {
        menus.push_back(&menu);
    }
    std::vector<QMenu*> menus;
};

struct Scale {
    std::string name;
    double logicalDpi;
};

std::vector<Scale> scales() {
    std::vector<Scale> out;
    for (double dpi : {72.0, 96.0, 100.0, 110.0, 120.0, 128.0, 144.0, 168.0, 192.0})
        out.push_back({std::to_string(static_cast<int>(dpi)) + " dpi", dpi});
    // Fractional scale factors: the logical density of 96, 144 and 192 dpi
    // screens shown at 125 %, 150 % and 175 %.
    for (double dpi : {96.0, 144.0, 192.0})
        for (double factor : {1.25, 1.5, 1.75})
            out.push_back({std::to_string(static_cast<int>(dpi)) + " dpi at " +
                               std::to_string(static_cast<int>(factor * 100)) + " %",
                           dpi / factor});
    return out;
}

QWidget* balloonWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("velmoraBalloon") && w->isVisible()) return w;
    return nullptr;
}

TEST(TrayCallbackTest, EveryCallbackDecodesToItsEventAtEveryScale) {
    // No session bus: the balloon is the tray's own window, clicked below.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    struct Activation {
        QSystemTrayIcon::ActivationReason reason;
        std::vector<std::int16_t> events;  // 5 opens the menu
    };
    const Activation activations[] = {
        {QSystemTrayIcon::Context, {4, 5}},
        {QSystemTrayIcon::Trigger, {1, 2}},
        {QSystemTrayIcon::DoubleClick, {3}},
        {QSystemTrayIcon::MiddleClick, {7, 8}},
    };
    for (const Scale& scale : scales()) {
        SCOPED_TRACE(scale.name);
        const float t = static_cast<float>(1440.0 / scale.logicalDpi);
        TempDatabase db;
        ManualClock clock{DateTime::fromParts(2007, 12, 17, 14, 7, 35)};
        ScriptedMessageBoxes boxes;
        QtNotificationArea area([t] { return t; });
        RecordingProgramStarter starter;
        ScriptedRandom random;
        RecordingProgramEnd programEnd;
        const HostServices services{
            clock, boxes, area, starter, random, programEnd, [t] { return t; }};
        clsTasks tasks{db.directory(), clock, boxes};
        tasks.Load();
        MenuRecordingHost host{tasks, services};
        host.Form_Load();
        std::vector<std::int16_t> events;
        auto onIcon = host.cTray()->OnIcon;
        host.cTray()->OnIcon = [&](std::int16_t& button) {
            events.push_back(button);
            onIcon(button);
        };
        QSystemTrayIcon* icon = area.trayIcon(host.handle(), host.handle());
        ASSERT_NE(icon, nullptr);

        for (const Activation& a : activations) {
            SCOPED_TRACE(static_cast<int>(a.reason));
            events.clear();
            host.menus.clear();
            emit icon->activated(a.reason);
            QApplication::processEvents();
            EXPECT_EQ(events, a.events);
            EXPECT_EQ(host.menus.size(), a.reason == QSystemTrayIcon::Context ? 1u : 0u);
        }

        // A click on the balloon: event 5, the menu.
        events.clear();
        host.menus.clear();
        host.cTray()->DisplayBalloon(QStringLiteral("Velmora"), QStringLiteral("Задача"), 1);
        QWidget* balloon = balloonWindow();
        ASSERT_NE(balloon, nullptr);
        QTest::mouseClick(balloon, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(events, (std::vector<std::int16_t>{5}));
        ASSERT_EQ(host.menus.size(), 1u);
        EXPECT_EQ(host.menus[0], host.mnuTray);
        host.cTray()->Delete();
    }
}

}  // namespace
}  // namespace velmora
