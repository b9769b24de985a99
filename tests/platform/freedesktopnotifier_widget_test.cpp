// The notifier and the bus watch against stand-in services on a private bus:
// the queue behind a pending Notify call, a refused balloon, and the state
// of the desktop's services as the bus reports it.
#include "platform/notify/freedesktopnotifier.h"
#include "platform/notify/traybuswatch.h"

#include "busstandins.h"
#include "privatebus.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QThread>

#include <functional>
#include <memory>

namespace velmora {
namespace {

using testing::HeldNotificationService;
using testing::PrivateBus;
using testing::StandInWatcher;

// Runs the event loop until done() holds or 5 s have passed.
bool eventually(const std::function<bool()>& done) {
    QDeadlineTimer deadline(5000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The event loop for a while, for what must not happen.
void settle() {
    QDeadlineTimer deadline(200);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class OnPrivateBus : public ::testing::Test {
  protected:
    void SetUp() override {
        if (bus.address().isEmpty()) GTEST_SKIP() << "dbus-daemon did not start";
        static int n = 0;
        const QString suffix = QString::number(++n);
        clientName = QStringLiteral("client") + suffix;
        serverName = QStringLiteral("server") + suffix;
        client = QDBusConnection::connectToBus(QString::fromUtf8(bus.address()), clientName);
        server = QDBusConnection::connectToBus(QString::fromUtf8(bus.address()), serverName);
        ASSERT_TRUE(client.isConnected());
        ASSERT_TRUE(server.isConnected());
        serviceThread.start();
    }

    void TearDown() override {
        serviceThread.quit();
        serviceThread.wait();
        client = QDBusConnection(QString());
        server = QDBusConnection(QString());
        if (!clientName.isEmpty()) QDBusConnection::disconnectFromBus(clientName);
        if (!serverName.isEmpty()) QDBusConnection::disconnectFromBus(serverName);
    }

    // A service that answers from its own thread.
    std::unique_ptr<HeldNotificationService> startService() {
        auto service = std::make_unique<HeldNotificationService>(server);
        if (!service->start()) return nullptr;
        service->moveToThread(&serviceThread);
        return service;
    }

    std::unique_ptr<StandInWatcher> startWatcher(bool host) {
        auto watcher = std::make_unique<StandInWatcher>(server, host);
        if (!watcher->start()) return nullptr;
        watcher->moveToThread(&serviceThread);
        return watcher;
    }

    PrivateBus bus;
    QString clientName, serverName;
    QDBusConnection client{QString()};
    QDBusConnection server{QString()};
    QThread serviceThread;
};

using Step = std::function<void(FreedesktopNotifier&)>;

void show(FreedesktopNotifier& n, const char* text) {
    n.show(QStringLiteral("Velmora"), QString::fromUtf8(text));
}

TEST_F(OnPrivateBus, RequestsMadeWhileNotifyIsPendingFollowItsAnswer) {
    struct Case {
        const char* name;
        std::vector<Step> whilePending;
        QString member;  // the one call that follows the answer
        QString body;
    };
    const std::vector<Case> cases = {
        {"a second balloon", {[](auto& n) { show(n, "вторая"); }}, "Notify", "вторая"},
        {"two more: the newest",
         {[](auto& n) { show(n, "вторая"); }, [](auto& n) { show(n, "третья"); }},
         "Notify",
         "третья"},
        {"a close", {[](auto& n) { n.close(); }}, "CloseNotification", ""},
        {"a balloon, then a close",
         {[](auto& n) { show(n, "вторая"); }, [](auto& n) { n.close(); }},
         "CloseNotification",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto held = startService();
        ASSERT_TRUE(held);
        HeldNotificationService& service = *held;
        {
            FreedesktopNotifier notifier(client, QString());
            show(notifier, "первая");
            ASSERT_TRUE(eventually([&] { return service.count() == 1; }));
            for (const Step& step : c.whilePending) step(notifier);
            settle();
            // Nothing goes out while the first call waits for its answer.
            ASSERT_EQ(service.count(), 1u);

            service.answer(0, 41);
            ASSERT_TRUE(eventually([&] { return service.count() == 2; }));
            const auto follower = service.calls()[1];
            EXPECT_EQ(follower.member, c.member);
            // The follower names the balloon the answer gave: it replaces
            // or closes it instead of standing beside it.
            EXPECT_EQ(follower.id, 41u);
            EXPECT_EQ(follower.body, c.body);
            if (c.member == QLatin1String("Notify")) {
                service.answer(1, 41);
                EXPECT_TRUE(eventually([&] { return notifier.currentId() == 41u; }));
            }
            settle();
            EXPECT_EQ(service.count(), 2u);
        }
        service.stop();
    }
}

TEST_F(OnPrivateBus, ARefusedBalloonIsReportedWithTheNewestRequest) {
    struct Case {
        const char* name;
        std::vector<Step> whilePending;
        QString title, text;
    };
    const std::vector<Case> cases = {
        {"alone", {}, "Velmora", "первая"},
        {"with a newer one waiting", {[](auto& n) { show(n, "вторая"); }}, "Velmora", "вторая"},
        {"with a close waiting", {[](auto& n) { n.close(); }}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto held = startService();
        ASSERT_TRUE(held);
        HeldNotificationService& service = *held;
        {
            FreedesktopNotifier notifier(client, QString());
            QSignalSpy refused(&notifier, &FreedesktopNotifier::refused);
            show(notifier, "первая");
            ASSERT_TRUE(eventually([&] { return service.count() == 1; }));
            for (const Step& step : c.whilePending) step(notifier);
            service.refuse(0);
            ASSERT_TRUE(eventually([&] { return refused.count() == 1; }));
            EXPECT_EQ(refused.at(0).at(0).toString(), c.title);
            EXPECT_EQ(refused.at(0).at(1).toString(), c.text);
            EXPECT_EQ(notifier.currentId(), 0u);
            // What waited is not sent to a service that refuses.
            settle();
            EXPECT_EQ(service.count(), 1u);
        }
        service.stop();
    }
}

TEST_F(OnPrivateBus, TheWatchFollowsTheNotificationServiceOnTheBus) {
    TrayBusWatch watch(client);
    QSignalSpy lost(&watch, &TrayBusWatch::serviceLost);
    EXPECT_FALSE(watch.serviceUsable());

    auto held = startService();
    ASSERT_TRUE(held);
    HeldNotificationService& service = *held;
    ASSERT_TRUE(eventually([&] { return watch.serviceUsable(); }));

    // A failed service is left alone until it comes back.
    watch.serviceFailed();
    EXPECT_FALSE(watch.serviceUsable());
    service.stop();
    ASSERT_TRUE(eventually([&] { return lost.count() == 0 && !watch.serviceUsable(); }));
    ASSERT_TRUE(service.start());
    ASSERT_TRUE(eventually([&] { return watch.serviceUsable(); }));

    service.stop();
    ASSERT_TRUE(eventually([&] { return lost.count() == 1; }));
    EXPECT_FALSE(watch.serviceUsable());
}

TEST_F(OnPrivateBus, TheWatchFollowsTheTrayHostOnTheBus) {
    {
        // Already there when the watch is made.
        auto watcher = startWatcher(true);
        ASSERT_TRUE(watcher);
        TrayBusWatch watch(client);
        EXPECT_TRUE(watch.statusNotifierHost());
        watcher->stop();
        ASSERT_TRUE(eventually([&] { return !watch.statusNotifierHost(); }));
    }
    TrayBusWatch watch(client);
    EXPECT_FALSE(watch.statusNotifierHost());
    auto watcher = startWatcher(false);
    ASSERT_TRUE(watcher);
    settle();
    EXPECT_FALSE(watch.statusNotifierHost());
    watcher->setHost(true);
    ASSERT_TRUE(eventually([&] { return watch.statusNotifierHost(); }));
    watcher->setHost(false);
    ASSERT_TRUE(eventually([&] { return !watch.statusNotifierHost(); }));
    // A watcher that comes with a host already registered.
    watcher->stop();
    auto withHost = startWatcher(true);
    ASSERT_TRUE(withHost);
    ASSERT_TRUE(eventually([&] { return watch.statusNotifierHost(); }));
    withHost->stop();
}

}  // namespace
}  // namespace velmora
