// SPDX-License-Identifier: GPL-3.0-or-later
// The tray's balloons through the real notification-area layer on a private
// session bus with a stand-in notification service: a balloon the service
// refuses, or that finds no service, is shown in our own balloon window, and
// the service is used again once it is back on the bus.
#include "platform/notify/qtnotificationarea.h"
#include "tray/trayiconandballoon.h"

#include "busstandins.h"
#include "eventloop.h"
#include "fakes.h"
#include "privatebus.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace velmora {
namespace {

using testing::eventually;
using testing::HeldNotificationService;
using testing::PrivateBus;
using testing::RecordingSoundPlayer;
using testing::settle;

// The text our balloon window shows, or nothing when it is hidden.
QString balloonWindowText() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() != QLatin1String("velmoraBalloon") || !w->isVisible()) continue;
        QStringList texts;
        for (auto* l : w->findChildren<QLabel*>())
            if (l->isVisibleTo(w) && !l->text().isEmpty()) texts << l->text();
        return texts.join(QLatin1Char('|'));
    }
    return QString();
}

// The layer's session bus is the one the first use of the session bus in
// this program reads: one for every test here.
const PrivateBus& sessionBus() {
    static const PrivateBus bus;
    return bus;
}

// Without a notification service our own window shows the balloon; a click
// on a balloon whose reminders come back until marked done marks them (its
// lines reach the done sink), a click on any other balloon marks nothing. A
// click on the balloon that opens the journal goes to the journal sink in
// place of the balloon click; every other one comes back as the balloon click.
TEST(BalloonFallbackTest, AClickOnOurWindowMarksItsRemindersDoneOrOpensTheJournal) {
    const PrivateBus& bus = sessionBus();
    if (bus.address().isEmpty()) GTEST_SKIP() << "dbus-daemon did not start";
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address());
    QtNotificationArea area;
    TrayIconAndBalloon tray(area, [] { return 15.0f; });
    int clicks = 0, journals = 0;
    tray.hwnd(area.registerWindow([&](std::int16_t, std::int16_t, float, float) { ++clicks; }));
    std::vector<std::pair<QString, bool>> done;
    area.doneTo(tray.hwnd(),
                [&](const QString& lines, bool window) { done.emplace_back(lines, window); });
    area.journalTo(tray.hwnd(), [&] { ++journals; });
    tray.ToolTipText(QStringLiteral("Velmora"));
    tray.Add();
    const auto clickWindow = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("velmoraBalloon") && w->isVisible())
                QTest::mouseClick(w, Qt::LeftButton);
    };
    const struct {
        const char* text;
        std::int32_t flags;
        bool marks;
        bool opensJournal;
    } cases[] = {
        {"Таблетка", nid::NIIF_INFO | nid::NIIF_DONE_ACTION, true, false},
        {"Важное", nid::NIIF_INFO | nid::NIIF_IMPORTANT, false, false},
        {"Просто", nid::NIIF_INFO, false, false},
        {"Пока было включено «Не беспокоить»: 1 напоминание",
         nid::NIIF_INFO | nid::NIIF_NOSOUND | nid::NIIF_OPENS_JOURNAL, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        done.clear();
        clicks = journals = 0;
        tray.DisplayBalloon(QStringLiteral("Velmora"), QString::fromUtf8(c.text), c.flags);
        ASSERT_TRUE(eventually([] { return !balloonWindowText().isEmpty(); }));
        clickWindow();
        settle();
        EXPECT_EQ(balloonWindowText(), QString());  // a click takes it away
        ASSERT_EQ(done.size(), c.marks ? 1u : 0u);
        if (c.marks) {
            EXPECT_EQ(done[0].first, QString::fromUtf8(c.text));
            EXPECT_TRUE(done[0].second);
        }
        EXPECT_EQ(journals, c.opensJournal ? 1 : 0);
        EXPECT_EQ(clicks, c.opensJournal ? 0 : 1);
    }
    tray.Delete();
}

// On the desktop's notification, too: the default action of the balloon that
// opens the journal reaches the journal sink, an ordinary one's the balloon
// click.
TEST(BalloonFallbackTest, TheNotificationsClickOfTheQuietSummaryOpensTheJournal) {
    const PrivateBus& bus = sessionBus();
    if (bus.address().isEmpty()) GTEST_SKIP() << "dbus-daemon did not start";
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address());
    const QString serverName = QStringLiteral("journalServer");
    QDBusConnection server =
        QDBusConnection::connectToBus(QString::fromUtf8(bus.address()), serverName);
    ASSERT_TRUE(server.isConnected());
    QThread serviceThread;
    serviceThread.start();
    // A service that keeps a list: both balloons stay clickable.
    auto service = std::make_unique<HeldNotificationService>(
        server, QStringList{QStringLiteral("actions"), QStringLiteral("body"),
                            QStringLiteral("persistence")});
    ASSERT_TRUE(service->start());
    service->moveToThread(&serviceThread);
    {
        QtNotificationArea area;
        TrayIconAndBalloon tray(area, [] { return 15.0f; });
        int clicks = 0, journals = 0;
        tray.hwnd(area.registerWindow([&](std::int16_t, std::int16_t, float, float) { ++clicks; }));
        area.journalTo(tray.hwnd(), [&] { ++journals; });
        tray.ToolTipText(QStringLiteral("Velmora"));
        tray.Add();
        tray.DisplayBalloon(QStringLiteral("Velmora"),
                            QStringLiteral("Пока было включено «Не беспокоить»: 1 напоминание"),
                            nid::NIIF_INFO | nid::NIIF_NOSOUND | nid::NIIF_OPENS_JOURNAL);
        ASSERT_TRUE(eventually([&] { return service->count() == 1; }));
        service->answer(0, 5);
        settle();
        tray.DisplayBalloon(QStringLiteral("Velmora"), QStringLiteral("Чай"), nid::NIIF_INFO);
        ASSERT_TRUE(eventually([&] { return service->count() == 2; }));
        service->answer(1, 6);
        settle();

        service->invokeAction(5, QStringLiteral("default"));
        EXPECT_TRUE(eventually([&] { return journals == 1; }));
        EXPECT_EQ(clicks, 0);
        service->invokeAction(6, QStringLiteral("default"));
        EXPECT_TRUE(eventually([&] { return clicks == 1; }));
        EXPECT_EQ(journals, 1);
        tray.Delete();
    }
    service->stop();
    serviceThread.quit();
    serviceThread.wait();
    server = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(serverName);
}

TEST(BalloonFallbackTest, ARefusedOrUnservedBalloonIsShownInOurWindowUntilTheServiceIsBack) {
    const PrivateBus& bus = sessionBus();
    if (bus.address().isEmpty()) GTEST_SKIP() << "dbus-daemon did not start";
    // The layer's session bus is this one (the first use of the session bus
    // in this program reads it).
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address());
    QDBusConnection server =
        QDBusConnection::connectToBus(QString::fromUtf8(bus.address()), QStringLiteral("server"));
    ASSERT_TRUE(server.isConnected());
    QThread serviceThread;
    serviceThread.start();
    auto service = std::make_unique<HeldNotificationService>(server);
    ASSERT_TRUE(service->start());
    service->moveToThread(&serviceThread);

    {
        QtNotificationArea area;
        TrayIconAndBalloon tray(area, [] { return 15.0f; });
        tray.hwnd(area.registerWindow([](std::int16_t, std::int16_t, float, float) {}));
        tray.ToolTipText(QStringLiteral("Velmora"));
        tray.Add();
        const auto balloon = [&tray](const char* text) {
            tray.DisplayBalloon(QStringLiteral("Velmora"), QString::fromUtf8(text), 1);
        };

        // No tray docks the icon and a service runs: the service shows it.
        balloon("первая");
        ASSERT_TRUE(eventually([&] { return service->count() == 1; }));
        EXPECT_EQ(service->calls()[0].body, QStringLiteral("первая"));
        EXPECT_EQ(balloonWindowText(), QString());

        // The service refuses it: our window shows it.
        service->refuse(0);
        ASSERT_TRUE(eventually([] { return !balloonWindowText().isEmpty(); }));
        EXPECT_EQ(balloonWindowText(), QStringLiteral("Velmora|первая"));

        // A service that refused is left alone: the next one goes to our window.
        balloon("вторая");
        settle();
        EXPECT_EQ(service->count(), 1u);
        EXPECT_EQ(balloonWindowText(), QStringLiteral("Velmora|вторая"));

        // No service at all: our window.
        service->stop();
        settle();
        balloon("третья");
        EXPECT_EQ(balloonWindowText(), QStringLiteral("Velmora|третья"));

        // The service is back: it is used again, and our window's balloon goes.
        ASSERT_TRUE(service->start());
        ASSERT_TRUE(eventually([&] {
            balloon("четвёртая");
            settle();
            return service->count() == 2;
        }));
        EXPECT_EQ(service->calls()[1].body, QStringLiteral("четвёртая"));
        EXPECT_EQ(balloonWindowText(), QString());
        service->answer(1, 7);
        settle();
        tray.Delete();
    }
    service->stop();
    serviceThread.quit();
    serviceThread.wait();
    server = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(QStringLiteral("server"));
}

// A balloon's sound is heard once wherever the balloon shows: from a service
// that plays sounds, else from our player as it goes to the service or to
// our window; a refused balloon whose sound was left to the service plays it
// in our window. A balloon none of whose tasks asks plays nothing anywhere.
TEST(BalloonFallbackTest, ABalloonPlaysItsSoundOnceWhereverItShows) {
    const PrivateBus& bus = sessionBus();
    if (bus.address().isEmpty()) GTEST_SKIP() << "dbus-daemon did not start";
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address());
    QDBusConnection server =
        QDBusConnection::connectToBus(QString::fromUtf8(bus.address()), QStringLiteral("sounds"));
    ASSERT_TRUE(server.isConnected());
    QThread serviceThread;
    serviceThread.start();

    const QStringList plain{QStringLiteral("actions"), QStringLiteral("body")};
    const QStringList withSounds = plain + QStringList{QStringLiteral("sound")};
    const std::int32_t silent = nid::NIIF_INFO | nid::NIIF_NOSOUND;
    struct Case {
        const char* name;
        bool service;
        QStringList capabilities;
        std::int32_t flags;
        int playedWhenShown, playedWhenRefused;
    };
    const std::vector<Case> cases = {
        {"a service without sounds", true, plain, nid::NIIF_INFO, 1, 1},
        {"a service that plays sounds", true, withSounds, nid::NIIF_INFO, 0, 1},
        {"a silent balloon, a service that plays sounds", true, withSounds, silent, 0, 0},
        {"a silent balloon, a service without sounds", true, plain, silent, 0, 0},
        {"our window", false, {}, nid::NIIF_INFO, 1, 1},
        {"a silent balloon in our window", false, {}, silent, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto service = std::make_unique<HeldNotificationService>(server, c.capabilities);
        if (c.service) {
            ASSERT_TRUE(service->start());
            service->moveToThread(&serviceThread);
        }
        {
            RecordingSoundPlayer player;
            QtNotificationArea area(player);
            TrayIconAndBalloon tray(area, [] { return 15.0f; });
            tray.hwnd(area.registerWindow([](std::int16_t, std::int16_t, float, float) {}));
            tray.Add();
            tray.DisplayBalloon(QStringLiteral("Velmora"), QStringLiteral("первая"), c.flags);
            if (c.service) {
                ASSERT_TRUE(eventually([&] { return service->count() == 1; }));
                settle();
                EXPECT_EQ(player.played, c.playedWhenShown);
                service->refuse(0);
                ASSERT_TRUE(eventually([] { return !balloonWindowText().isEmpty(); }));
            } else {
                EXPECT_EQ(balloonWindowText(), QStringLiteral("Velmora|первая"));
            }
            settle();
            EXPECT_EQ(player.played, c.playedWhenRefused);
            tray.Delete();
        }
        if (c.service) service->stop();
        settle();
    }
    serviceThread.quit();
    serviceThread.wait();
    server = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(QStringLiteral("sounds"));
}

}  // namespace
}  // namespace velmora
