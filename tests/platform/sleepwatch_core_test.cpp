// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/logind/sleepwatch.h"

#include "eventloop.h"
#include "privatebus.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace velmora {
namespace {

using testing::eventually;
using testing::PrivateBus;

// Runs SleepWatch against a mocked logind on a private bus and follows its lock through one sleep
// and wake. The fixture starts the mock, then connects to the same bus; the test has the mock emit
// PrepareForSleep and compares what the watch says of its lock with the list logind keeps. Both
// sides are asked because they live in different processes and change at different moments. The
// last test puts the watch on a bus where no logind runs.
const QString Login1 = QStringLiteral("org.freedesktop.login1");
const QString Path = QStringLiteral("/org/freedesktop/login1");

// logind as python3-dbusmock's template plays it, alone on a bus of the
// test's own.
class LogindStandIn : public ::testing::Test {
  protected:
    // The order matters: the bus must have an address before the mock gets its environment, and
    // the mock must own its name before a test builds a watch.
    void SetUp() override {
        if (!QFileInfo::exists(QStringLiteral("/usr/lib/python3/dist-packages/dbusmock")))
            GTEST_SKIP() << "python3-dbusmock is not installed";
        ASSERT_FALSE(bus.address().isEmpty());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The mock is started with --system, so this variable is what leads it to the private bus
        // instead of the machine's own system bus.
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QString::fromUtf8(bus.address()));
        mock.setProcessEnvironment(env);
        mock.setProcessChannelMode(QProcess::ForwardedChannels);
        mock.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                    QStringLiteral("--template"), QStringLiteral("logind")});
        ASSERT_TRUE(mock.waitForStarted(5000));
        connection = QDBusConnection::connectToBus(QString::fromUtf8(bus.address()),
                                                   QStringLiteral("logind-test"));
        ASSERT_TRUE(connection.isConnected());
        // A started process is not yet a service: Python still has to load the template and claim
        // the name, so the name is waited for separately.
        ASSERT_TRUE(eventually(
            [&] { return connection.interface()->isServiceRegistered(Login1).value(); }));
    }
    // GoogleTest runs this after a skipped or failed SetUp too, hence the state check: a mock that
    // was never started is left alone.
    void TearDown() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("logind-test"));
        if (mock.state() != QProcess::NotRunning) {
            mock.terminate();
            if (!mock.waitForFinished(3000)) mock.kill();
            mock.waitForFinished(3000);
        }
    }

    // The locks logind holds: what, who, why, mode of each.
    std::vector<QStringList> inhibitors() {
        const QDBusMessage reply = connection.call(QDBusMessage::createMethodCall(
            Login1, Path, QStringLiteral("org.freedesktop.login1.Manager"),
            QStringLiteral("ListInhibitors")));
        std::vector<QStringList> out;
        // An error reply gives an empty list, the same result as no locks held.
        if (reply.type() != QDBusMessage::ReplyMessage) return out;
        const QDBusArgument arg = reply.arguments().value(0).value<QDBusArgument>();
        arg.beginArray();
        while (!arg.atEnd()) {
            QString what, who, why, mode;
            uint uid = 0, pid = 0;
            arg.beginStructure();
            // The fields must be read in the order logind sends them, uid and pid included, to
            // stay in step with the structure. Those two differ from run to run and are left out
            // of the result, so a row can be compared with OurLock.
            arg >> what >> who >> why >> mode >> uid >> pid;
            arg.endStructure();
            out.push_back({what, who, why, mode});
        }
        arg.endArray();
        return out;
    }

    // Asks the mock to emit the signal, so that it comes from the connection owning logind's name.
    // EmitSignal takes the interface, the signal's name, its signature ("b", one boolean) and the
    // arguments as an array of variants.
    void prepareForSleep(bool start) {
        QDBusMessage signal = QDBusMessage::createMethodCall(
            Login1, Path, QStringLiteral("org.freedesktop.DBus.Mock"),
            QStringLiteral("EmitSignal"));
        signal << QStringLiteral("org.freedesktop.login1.Manager")
               << QStringLiteral("PrepareForSleep") << QStringLiteral("b")
               << QVariant::fromValue(QVariantList{QVariant::fromValue(QDBusVariant(start))});
        const QDBusMessage reply = connection.call(signal);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    // Declared first and so destroyed last, after the mock and the connection that use it.
    PrivateBus bus;
    QProcess mock;
    QDBusConnection connection{QStringLiteral("unset")};
};

const QStringList OurLock = {QStringLiteral("sleep"), QStringLiteral("Velmora"),
                             QStringLiteral("Velmora: будильник задач"), QStringLiteral("delay")};

// The delay lock is held while the alarm is armed before a sleep, released
// after it, and taken again, with the catch-up, as soon as the system is
// back.
TEST_F(LogindStandIn, TheLockHoldsTheSleepUntilTheAlarmIsArmedAndTheCatchUpComesAtOnce) {
    int before = 0;
    int after = 0;
    bool lockedWhileArming = false;
    std::vector<QStringList> locksWhileArming;
    QElapsedTimer sinceWake;
    qint64 catchUpAfterMs = -1;
    // The first callback needs the watch it is itself handed to, so it goes through a pointer
    // filled in once the watch is built; a sleep signal is sent only after that.
    SleepWatch* watchPtr = nullptr;
    SleepWatch watch(
        connection,
        [&] {
            ++before;
            // Both views of the lock are recorded inside the callback, since the watch lets go of
            // it right afterwards and a later look would miss it.
            lockedWhileArming = watchPtr->locked();
            locksWhileArming = inhibitors();
        },
        [&] {
            ++after;
            catchUpAfterMs = sinceWake.elapsed();
        });
    watchPtr = &watch;
    EXPECT_TRUE(watch.watching());
    ASSERT_TRUE(eventually([&] { return watch.locked() && inhibitors().size() == 1; }));
    EXPECT_EQ(inhibitors().front(), OurLock);

    prepareForSleep(true);
    ASSERT_TRUE(eventually([&] { return before == 1; }));
    EXPECT_TRUE(lockedWhileArming);
    ASSERT_EQ(locksWhileArming.size(), 1u) << "the sleep waits for the alarm";
    // The watch's own state is checked without waiting, while logind's list is polled, because the
    // mock learns of the release in its own time.
    EXPECT_FALSE(watch.locked());
    EXPECT_TRUE(eventually([&] { return inhibitors().empty(); })) << "then the sleep goes on";
    EXPECT_EQ(after, 0);

    // Started before the signal is sent, so the 500 ms bound covers the trip over the bus as well
    // as the callback.
    sinceWake.start();
    prepareForSleep(false);
    ASSERT_TRUE(eventually([&] { return after == 1; }));
    EXPECT_LT(catchUpAfterMs, 500);
    EXPECT_TRUE(eventually([&] { return watch.locked() && inhibitors().size() == 1; }))
        << "the lock is taken again for the next sleep";
    EXPECT_EQ(before, 1);
}

TEST(SleepWatch, WithoutLogindNothingHappensAndNothingWaits) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    QDBusConnection empty =
        QDBusConnection::connectToBus(QString::fromUtf8(bus.address()), QStringLiteral("empty"));
    SleepWatch watch(
        empty, [] {}, [] {});
    // Lets pending replies arrive first, so the check below does not pass merely because nothing
    // has been processed yet.
    testing::settle();
    EXPECT_FALSE(watch.locked());
    QDBusConnection::disconnectFromBus(QStringLiteral("empty"));
}

}  // namespace
}  // namespace velmora
