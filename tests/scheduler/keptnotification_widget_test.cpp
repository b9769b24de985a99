// SPDX-License-Identifier: GPL-3.0-or-later
// A reminder left in the desktop's list, across a restart of the program:
// the real start-up, host window and notification-area layer on a private
// session bus with a stand-in service that keeps a list and offers actions,
// and a real tasks.mdb. (One test in this program: the layer reads the
// session bus once.)
#include "platform/notify/freedesktopnotifier.h"
#include "platform/notify/qtnotificationarea.h"
#include "scheduler/frmtimer.h"
#include "scheduler/startup.h"
#include "tray/trayiconandballoon.h"

#include "busstandins.h"
#include "eventloop.h"
#include "fakenotificationarea.h"
#include "fakes.h"
#include "privatebus.h"

#include <gtest/gtest.h>

#include <QThread>

#include <memory>

namespace velmora {
namespace {

using namespace velmora::testing;

DateTime at(int h, int m, int s = 0) {
    return DateTime::fromParts(2007, 12, 17, h, m, s);
}

// A reminder left in the desktop's list from before a restart keeps its
// snooze (and its click, looked up the same way): what it showed is kept in
// tasks.mdb.
TEST(SnoozeTest, ANotificationLeftInTheListKeepsItsActionsAfterARestart) {
    PrivateBus bus;
    if (bus.address().isEmpty()) GTEST_SKIP() << "dbus-daemon did not start";
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address());
    QDBusConnection server =
        QDBusConnection::connectToBus(QString::fromUtf8(bus.address()), QStringLiteral("kept"));
    ASSERT_TRUE(server.isConnected());
    QThread serviceThread;
    serviceThread.start();
    auto service = std::make_unique<HeldNotificationService>(
        server, QStringList{QStringLiteral("actions"), QStringLiteral("body"),
                            QStringLiteral("persistence")});
    ASSERT_TRUE(service->start());
    service->moveToThread(&serviceThread);

    TempDatabase db;
    db.exec(insertRow(QStringLiteral("1, 2, '', '09:00', 1, 0, 0, 'Полить цветы', ''")));
    ManualClock clock{at(9, 0)};
    ScriptedMessageBoxes boxes;
    RecordingProgramStarter starter;
    ScriptedRandom random;
    RecordingProgramEnd programEnd;
    {
        QtNotificationArea area;
        const HostServices services{
            clock, boxes, area, starter, random, programEnd, [] { return 15.0f; }};
        Startup startup(db.directory(), services);
        startup.Main();
        ASSERT_TRUE(eventually([&] { return service->count() == 1; }));
        service->answer(0, 77);
        settle();
        startup.host()->cTray()->Delete();
    }

    clock.set(at(9, 2, 30));
    QtNotificationArea area;
    const HostServices services{
        clock, boxes, area, starter, random, programEnd, [] { return 15.0f; }};
    Startup startup(db.directory(), services);
    startup.Main();
    // The start-up check shows the passed task again, beside the first.
    ASSERT_TRUE(eventually([&] { return service->count() == 2; }));
    service->answer(1, 78);
    settle();
    service->invokeAction(77, FreedesktopNotifier::SnoozeAction);
    ASSERT_TRUE(eventually([&] {
        return db.queryInt(QStringLiteral(
                   "SELECT count(*) FROM sqlite_master WHERE name = 'TBL_SNOOZED'")) == 1 &&
               db.queryInt(QStringLiteral("SELECT count(*) FROM TBL_SNOOZED")) == 1;
    }));
    EXPECT_EQ(db.queryText(QStringLiteral("SELECT TEXT_ FROM TBL_SNOOZED")),
              QStringLiteral("Полить цветы\r\n"));
    EXPECT_EQ(db.queryInt(QStringLiteral("SELECT DUE_ FROM TBL_SNOOZED")), at(9, 12).seconds());
    EXPECT_TRUE(boxes.shown.empty());

    startup.host()->cTray()->Delete();
    service->stop();
    serviceThread.quit();
    serviceThread.wait();
}

}  // namespace
}  // namespace velmora
