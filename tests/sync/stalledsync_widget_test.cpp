// SPDX-License-Identifier: GPL-3.0-or-later
// The minute check runs from the task file and the program's own timer while
// a sync waits on a server that took the request and never answers: the
// firing comes at its minute, the sync still waiting.
#include "eventloop.h"
#include "fakenotificationarea.h"
#include "fakes.h"
#include "platform/notify/notifyicondata.h"
#include "scheduler/frmtimer.h"
#include "sync/caldavsync.h"
#include "sync/qthttpclient.h"
#include "sync/syncstore.h"
#include "tasks/clstasks.h"
#include "tasks/taskstore.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <vector>

namespace velmora {
namespace {

using namespace velmora::testing;

// Takes every connection and reads what comes, answering nothing.
class StalledServer {
  public:
    StalledServer() {
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead,
                                 [this, s] { received_ += s->readAll(); });
                held_.push_back(s);
            }
        });
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
    }
    QString url() const {
        return QStringLiteral("http://127.0.0.1:%1/cal/").arg(server_.serverPort());
    }
    const QByteArray& received() const { return received_; }

  private:
    QTcpServer server_;
    std::vector<QTcpSocket*> held_;
    QByteArray received_;
};

TEST(StalledSync, TheMinuteCheckFiresAtItsMinuteWhileTheSyncWaits) {
    TempDatabase db;
    ManualClock clock{DateTime::fromParts(2007, 12, 17, 14, 7, 59)};
    ScriptedMessageBoxes boxes;
    RecordingNotificationArea area;
    RecordingProgramStarter starter;
    ScriptedRandom random;
    RecordingProgramEnd programEnd;
    HostServices services{clock, boxes, area, starter, random, programEnd, [] { return 15.0f; }};
    db.exec(insertRow("1, 2, '', '14:08', 1, 0, 0, 'Чай', ''"));
    clsTasks tasks{db.directory(), clock, boxes};
    tasks.Load();
    frmTimer host{tasks, services};
    struct Balloon {
        DateTime checkTime;
        QString text;
        bool syncEnded;
    };
    std::vector<Balloon> balloons;
    bool syncEnded = false;
    area.onNotify = [&](std::int32_t message, const NotifyIconRecord& r) {
        if (message == nid::NIM_MODIFY && getInt32(r, nid::uFlags) == nid::NIF_INFO)
            balloons.push_back({host.check().checkTime(), host.check().balloonText(), syncEnded});
    };

    StalledServer server;
    SyncAccount account;
    account.server = server.url();
    account.calendar = server.url();
    account.user = QStringLiteral("anna");
    SyncStore(tasks.store()).setAccount(account);
    QtHttpClient http(QStringLiteral("anna"), QStringLiteral("pw"));
    CalDavSync sync(tasks.store(), http, clock.now());
    sync.run([&](const SyncResult&) { syncEnded = true; });

    host.Form_Load();
    ASSERT_TRUE(eventually([&] { return server.received().contains("PROPFIND"); }));
    // The minute comes while the server holds the request: the program's own
    // timer, re-armed at every tick, runs the minute check.
    clock.set(DateTime::fromParts(2007, 12, 17, 14, 8, 0), 5);
    ASSERT_TRUE(eventually([&] { return balloons.size() >= 2; }));
    EXPECT_EQ(balloons[1].checkTime, DateTime::fromTime(14, 8, 0));
    EXPECT_EQ(balloons[1].text, QStringLiteral("Чай\r\n"));
    EXPECT_FALSE(balloons[1].syncEnded);
    EXPECT_FALSE(syncEnded);
}

}  // namespace
}  // namespace velmora
