// SPDX-License-Identifier: GPL-3.0-or-later
// A reminder snoozed from the desktop's notification, end to end: the real
// host window and notification-area layer on a private session bus with a
// stand-in service that keeps a list and offers actions, a settable clock
// and a real tasks.mdb. The program is ended and started again while the
// reminder waits.
#include "platform/notify/freedesktopnotifier.h"
#include "platform/notify/qtnotificationarea.h"
#include "scheduler/frmtimer.h"
#include "scheduler/startup.h"
#include "tasks/clstasks.h"
#include "tray/trayiconandballoon.h"

#include "busstandins.h"
#include "eventloop.h"
#include "fakenotificationarea.h"
#include "fakes.h"
#include "privatebus.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace velmora {
namespace {

using namespace velmora::testing;

DateTime at(int h, int m, int s = 0) {
    return DateTime::fromParts(2007, 12, 17, h, m, s);
}

TEST(SnoozeTest, ASnoozedReminderComesBackTenMinutesLaterAlsoAfterARestart) {
    PrivateBus bus;
    if (bus.address().isEmpty()) GTEST_SKIP() << "dbus-daemon did not start";
    // The layer's session bus is this one (read at its first use).
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address());
    QDBusConnection server =
        QDBusConnection::connectToBus(QString::fromUtf8(bus.address()), QStringLiteral("server"));
    ASSERT_TRUE(server.isConnected());
    QThread serviceThread;
    serviceThread.start();
    auto service = std::make_unique<HeldNotificationService>(
        server, QStringList{QStringLiteral("actions"), QStringLiteral("body"),
                            QStringLiteral("persistence")});
    ASSERT_TRUE(service->start());
    service->moveToThread(&serviceThread);

    TempDatabase db;
    db.exec(
        insertRow(QStringLiteral("1, 2, '', '09:00', 0, 60, 0, 'Позвонить маме', '/bin/true'")));
    const QString tasksBefore = db.queryText(
        QStringLiteral("SELECT group_concat(ID || TEXT_ || RUNA_ || DELT_) FROM TBL_TASKS"));
    ManualClock clock{at(9, 0)};
    ScriptedMessageBoxes boxes;
    RecordingProgramStarter starter;
    ScriptedRandom random;
    RecordingProgramEnd programEnd;
    const QString body = QStringLiteral("Позвонить маме\nСтарт: /bin/true");
    const auto snoozedRows = [&] {
        if (db.queryInt(QStringLiteral(
                "SELECT count(*) FROM sqlite_master WHERE name = 'TBL_SNOOZED'")) == 0)
            return -1LL;
        return db.queryInt(QStringLiteral("SELECT count(*) FROM TBL_SNOOZED"));
    };

    {
        QtNotificationArea area;
        const HostServices services{
            clock, boxes, area, starter, random, programEnd, [] { return 15.0f; }};
        Startup startup(db.directory(), services);
        startup.Main();
        ASSERT_TRUE(eventually([&] { return service->count() == 1; }));
        EXPECT_EQ(service->calls()[0].body, body);
        EXPECT_TRUE(service->calls()[0].actions.contains(FreedesktopNotifier::SnoozeAction));
        service->answer(0, 41);
        settle();

        clock.set(at(9, 3, 40));
        service->invokeAction(41, FreedesktopNotifier::SnoozeAction);
        ASSERT_TRUE(eventually([&] { return snoozedRows() == 1; }));
    }
    EXPECT_EQ(starter.started, QStringList{QStringLiteral("/bin/true")});

    // Started again: the reminder waits in the file.
    clock.set(at(9, 5, 30));
    QtNotificationArea area;
    const HostServices services{
        clock, boxes, area, starter, random, programEnd, [] { return 15.0f; }};
    Startup startup(db.directory(), services);
    startup.Main();
    std::vector<std::pair<DateTime, QString>> returned;
    startup.host()->check().snoozeReturned = [&](DateTime moment, const QString& lines) {
        returned.emplace_back(moment, lines);
    };
    for (int m = 6; m <= 12; ++m) {
        clock.set(at(9, m));
        startup.host()->tmrTimer_Timer();
    }
    settle();
    EXPECT_EQ(service->count(), 1u);
    EXPECT_EQ(snoozedRows(), 1);

    // Ten minutes after the minute it was snoozed in: a new notification
    // beside the first, with the message; its program is not started again,
    // nor said to be.
    clock.set(at(9, 13));
    startup.host()->tmrTimer_Timer();
    ASSERT_TRUE(eventually([&] { return service->count() == 2; }));
    EXPECT_EQ(service->calls()[1].member, QStringLiteral("Notify"));
    EXPECT_EQ(service->calls()[1].body, QStringLiteral("Позвонить маме"));
    EXPECT_EQ(starter.started.size(), 1);
    ASSERT_EQ(returned.size(), 1u);
    EXPECT_EQ(returned[0], std::make_pair(at(9, 13), QStringLiteral("Позвонить маме\r\n")));
    EXPECT_EQ(snoozedRows(), 0);
    EXPECT_TRUE(boxes.shown.empty());

    // Snoozed again from the returned balloon.
    service->answer(1, 42);
    settle();
    service->invokeAction(42, FreedesktopNotifier::SnoozeAction);
    ASSERT_TRUE(eventually([&] { return snoozedRows() == 1; }));
    EXPECT_EQ(db.queryInt(QStringLiteral("SELECT DUE_ FROM TBL_SNOOZED")), at(9, 23).seconds());
    EXPECT_EQ(db.queryText(QStringLiteral(
                  "SELECT group_concat(ID || TEXT_ || RUNA_ || DELT_) FROM TBL_TASKS")),
              tasksBefore);

    startup.host()->cTray()->Delete();
    service->stop();
    serviceThread.quit();
    serviceThread.wait();
}

// The snooze through the real host window and minute gate on a settable
// clock: it comes back in the minute ten minutes after the one it was asked
// in, by the clock the user sees, whatever the clock did before; with the
// message alone.
TEST(SnoozeTest, ASnoozeKeepsToTheClockAfterTheClockWentBackOrJumped) {
    const struct {
        const char* what;
        DateTime snoozedAt;  // the clock is set here, then the snooze is asked for
        DateTime returns;
    } cases[] = {
        {"plain", at(12, 0, 50), at(12, 10)},
        {"after a step back from 12:00 to 11:00", at(11, 0, 50), at(11, 10)},
        {"after a jump forward from 12:00 to 14:00", at(14, 0, 50), at(14, 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDatabase db;
        db.exec(insertRow(QStringLiteral("1, 2, '', '12:00', 1, 0, 0, 'Обед', '/bin/true'")));
        ManualClock clock{at(11, 59, 30)};
        ScriptedMessageBoxes boxes;
        RecordingNotificationArea area;
        RecordingProgramStarter starter;
        ScriptedRandom random;
        RecordingProgramEnd programEnd;
        const HostServices services{
            clock, boxes, area, starter, random, programEnd, [] { return 15.0f; }};
        clsTasks tasks(db.directory(), clock, boxes);
        tasks.Load();
        frmTimer host(tasks, services);
        host.Form_Load();
        std::vector<std::pair<DateTime, QString>> returned;
        host.check().snoozeReturned = [&](DateTime moment, const QString& lines) {
            returned.emplace_back(moment, lines);
        };
        const auto tickAt = [&](DateTime t) {
            clock.set(t);
            host.tmrTimer_Timer();
        };
        tickAt(at(12, 0));
        const QString balloon = host.check().balloonText();
        ASSERT_EQ(balloon, QStringLiteral("Обед\r\nСтарт: /bin/true\r\n"));
        tickAt(c.snoozedAt);
        host.snooze(balloon);
        // Every second for the next twenty minutes of the clock.
        for (std::int64_t s = c.snoozedAt.seconds() + 1; s <= c.snoozedAt.seconds() + 20 * 60; ++s)
            tickAt(DateTime::fromSeconds(s));
        ASSERT_EQ(returned.size(), 1u);
        EXPECT_EQ(returned[0], std::make_pair(c.returns, QStringLiteral("Обед\r\n")));
        EXPECT_EQ(starter.started, QStringList{QStringLiteral("/bin/true")});
        EXPECT_TRUE(boxes.shown.empty());
    }
}

}  // namespace
}  // namespace velmora
