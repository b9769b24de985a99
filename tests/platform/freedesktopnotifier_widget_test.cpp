// SPDX-License-Identifier: GPL-3.0-or-later
// The notifier and the bus watch against stand-in services on a private bus:
// the queue behind a pending Notify call, a refused balloon, balloons that
// stay in a service's list and their actions, and the state of the desktop's
// services as the bus reports it.
#include "platform/notify/freedesktopnotifier.h"

#include "platform/keptnotifications.h"
#include "platform/notify/traybuswatch.h"

#include "busstandins.h"
#include "eventloop.h"
#include "fakes.h"
#include "privatebus.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QSignalSpy>
#include <QThread>

#include <functional>
#include <memory>

namespace velmora {
namespace {

using testing::eventually;
using testing::HeldNotificationService;
using testing::PrivateBus;
using testing::RecordingSoundPlayer;
using testing::settle;
using testing::StandInWatcher;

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
    std::unique_ptr<HeldNotificationService> startService(QStringList capabilities = {
                                                              QStringLiteral("actions"),
                                                              QStringLiteral("body")}) {
        auto service = std::make_unique<HeldNotificationService>(server, std::move(capabilities));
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

// A service that keeps a list keeps every balloon: no close, no replacement
// except of a balloon with the same lines. One that keeps none shows one
// balloon at a time. Either way the balloon names the launcher, carries an
// icon and ends without a line break; its actions follow the service's.
TEST_F(OnPrivateBus, BalloonsStayWhereTheServiceKeepsAList) {
    const QString snooze = FreedesktopNotifier::SnoozeAction;
    struct Case {
        const char* name;
        QStringList capabilities;
        QString appIcon;
        uint secondReplaces;  // replaces_id of a balloon with other lines
        bool closes;          // an empty text closes the newest balloon
        bool olderSnoozes;    // the snooze of a replaced balloon still counts
        bool offersSnooze;
    };
    const QString actions = QStringLiteral("actions");
    const QString body = QStringLiteral("body");
    const QString persistence = QStringLiteral("persistence");
    const std::vector<Case> cases = {
        {"a list (GNOME, KDE)", {actions, body, persistence}, QString(), 0, false, true, true},
        {"no list (dunst)", {actions, body}, QStringLiteral("velmora"), 41, true, false, true},
        {"a list, no actions", {body, persistence}, QString(), 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto held = startService(c.capabilities);
        ASSERT_TRUE(held);
        HeldNotificationService& service = *held;
        {
            FreedesktopNotifier notifier(client, c.appIcon);
            QImage picture(16, 16, QImage::Format_ARGB32);
            picture.fill(Qt::red);
            notifier.setImage(picture);
            QSignalSpy snoozed(&notifier, &FreedesktopNotifier::snoozed);
            QSignalSpy clicked(&notifier, &FreedesktopNotifier::clicked);

            show(notifier, "первая\r\nстрока\r\n");
            ASSERT_TRUE(eventually([&] { return service.count() == 1; }));
            const auto first = service.calls()[0];
            EXPECT_EQ(first.body, QStringLiteral("первая\nстрока"));
            EXPECT_EQ(first.hints.value(QStringLiteral("desktop-entry")).toString(),
                      QStringLiteral("velmora"));
            EXPECT_EQ(first.appIcon, c.appIcon);
            // Without an icon name the picture goes with it.
            EXPECT_EQ(first.hints.contains(QStringLiteral("image-data")), c.appIcon.isEmpty());
            EXPECT_EQ(first.actions.mid(2),
                      c.offersSnooze ? QStringList({snooze, u"Отложить на 10 минут"_qs,
                                                    FreedesktopNotifier::SnoozeHourAction,
                                                    u"Отложить на час"_qs})
                                     : QStringList());
            EXPECT_EQ(first.actions.mid(0, 2),
                      (QStringList{QStringLiteral("default"), QStringLiteral("Открыть")}));
            service.answer(0, 41);
            ASSERT_TRUE(eventually([&] { return notifier.currentId() == 41u; }));

            show(notifier, "вторая\r\n");
            ASSERT_TRUE(eventually([&] { return service.count() == 2; }));
            EXPECT_EQ(service.calls()[1].id, c.secondReplaces);
            service.answer(1, 42);
            ASSERT_TRUE(eventually([&] { return notifier.currentId() == 42u; }));

            // The same lines again (a task every minute) replace, never pile up.
            show(notifier, "вторая\r\n");
            ASSERT_TRUE(eventually([&] { return service.count() == 3; }));
            EXPECT_EQ(service.calls()[2].id, 42u);
            service.answer(2, 42);

            service.invokeAction(41, snooze);
            service.invokeAction(41, FreedesktopNotifier::SnoozeHourAction);
            service.invokeAction(42, QStringLiteral("default"));
            ASSERT_TRUE(eventually([&] { return clicked.count() == 1; }));
            settle();
            ASSERT_EQ(snoozed.count(), c.olderSnoozes ? 2 : 0);
            if (c.olderSnoozes) {
                EXPECT_EQ(snoozed.at(0).at(0).toString(), QStringLiteral("первая\nстрока\n"));
                EXPECT_EQ(snoozed.at(0).at(1).toInt(), 10);
                EXPECT_EQ(snoozed.at(1).at(1).toInt(), 60);
            }

            // The quiet check.
            notifier.close();
            settle();
            ASSERT_EQ(service.count(), c.closes ? 4u : 3u);
            if (c.closes) {
                EXPECT_EQ(service.calls()[3].member, QStringLiteral("CloseNotification"));
                EXPECT_EQ(service.calls()[3].id, 42u);
            }
            // A program that ends leaves a list's balloons there.
            notifier.closeNow();
            EXPECT_EQ(service.count(), c.closes ? 4u : 3u);
        }
        service.stop();
    }
}

// What the service closes (the user, its time limit) is no longer kept for
// a restart; what it still shows stays kept.
class RecordingKept final : public KeptNotifications {
  public:
    std::map<std::uint32_t, QString> read(const QString&) const override { return kept; }
    void keep(const QString&, std::uint32_t id, const QString& lines) override { kept[id] = lines; }
    void drop(std::uint32_t id) override { kept.erase(id); }
    void dropAll() override { kept.clear(); }
    std::map<std::uint32_t, QString> kept;
};

TEST_F(OnPrivateBus, ANotificationTheServiceClosedIsNoLongerKept) {
    auto held = startService(
        {QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("persistence")});
    ASSERT_TRUE(held);
    HeldNotificationService& service = *held;
    RecordingKept kept;
    {
        FreedesktopNotifier notifier(client, QString());
        notifier.keepIn(&kept);
        show(notifier, "первая\r\n");
        ASSERT_TRUE(eventually([&] { return service.count() == 1; }));
        service.answer(0, 41);
        show(notifier, "вторая\r\n");
        ASSERT_TRUE(eventually([&] { return service.count() == 2; }));
        service.answer(1, 42);
        ASSERT_TRUE(eventually([&] { return kept.kept.size() == 2; }));
        service.closeByService(41);
        ASSERT_TRUE(eventually([&] { return kept.kept.size() == 1; }));
        EXPECT_EQ(kept.kept.count(42), 1u);
        notifier.closeNow();
    }
    service.stop();
}

// Where the service announces "sound" the balloon asks it for the sound
// (or for none); elsewhere the notifier plays it itself, once a balloon, and
// a refused balloon says whether its sound is still owed.
TEST_F(OnPrivateBus, TheSoundGoesWithTheBalloonWhereTheServicePlaysSounds) {
    const QString soundName = QStringLiteral("sound-name");
    const QString suppress = QStringLiteral("suppress-sound");
    const QStringList plain{QStringLiteral("actions"), QStringLiteral("body")};
    const QStringList withSounds = plain + QStringList{QStringLiteral("sound")};
    struct Case {
        const char* name;
        QStringList capabilities;
        bool withSound;
        bool hintsSound;       // "sound-name" alarm-clock-elapsed
        bool suppresses;       // "suppress-sound" true
        int playedPerBalloon;  // by our own player
    };
    const std::vector<Case> cases = {
        {"the service plays it", withSounds, true, true, false, 0},
        {"the service is told to play none", withSounds, false, false, true, 0},
        {"a service without sounds: we play it", plain, true, false, false, 1},
        {"a service without sounds, a silent balloon", plain, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto held = startService(c.capabilities);
        ASSERT_TRUE(held);
        HeldNotificationService& service = *held;
        {
            RecordingSoundPlayer player;
            FreedesktopNotifier notifier(client, QString(), &player);
            QSignalSpy refused(&notifier, &FreedesktopNotifier::refused);
            notifier.show(QStringLiteral("Velmora"), QStringLiteral("первая\r\n"), c.withSound);
            ASSERT_TRUE(eventually([&] { return service.count() == 1; }));
            const QVariantMap hints = service.calls()[0].hints;
            EXPECT_EQ(hints.value(soundName).toString(),
                      c.hintsSound ? QStringLiteral("alarm-clock-elapsed") : QString());
            EXPECT_EQ(hints.contains(suppress), c.suppresses);
            if (c.suppresses) {
                EXPECT_TRUE(hints.value(suppress).toBool());
            }
            EXPECT_EQ(player.played, c.playedPerBalloon);
            service.answer(0, 41);
            ASSERT_TRUE(eventually([&] { return notifier.currentId() == 41u; }));

            // The next balloon sounds once more; refused, it owes its sound
            // only when the service was to play it.
            notifier.show(QStringLiteral("Velmora"), QStringLiteral("вторая\r\n"), c.withSound);
            ASSERT_TRUE(eventually([&] { return service.count() == 2; }));
            service.refuse(1);
            ASSERT_TRUE(eventually([&] { return refused.count() == 1; }));
            EXPECT_EQ(refused.at(0).at(2).toBool(), c.hintsSound);
            settle();
            EXPECT_EQ(player.played, 2 * c.playedPerBalloon);
        }
        service.stop();
    }
}

// «Готово» goes beside the snooze actions on a balloon whose reminders come
// back until marked done, and comes back as done with the balloon's lines;
// urgency critical goes with an important balloon only.
TEST_F(OnPrivateBus, DoneAndUrgencyGoWithTheBalloonsThatAskForThem) {
    const QString urgency = QStringLiteral("urgency");
    const struct {
        const char* name;
        FreedesktopNotifier::Kind kind;
        bool offersDone;
        bool critical;
    } cases[] = {
        {"plain", {false, false, false}, false, false},
        {"important", {true, true, false}, false, true},
        {"until marked done", {false, false, true}, true, false},
        {"both", {false, true, true}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto held = startService();
        ASSERT_TRUE(held);
        HeldNotificationService& service = *held;
        {
            FreedesktopNotifier notifier(client, QString());
            QSignalSpy done(&notifier, &FreedesktopNotifier::done);
            QSignalSpy snoozed(&notifier, &FreedesktopNotifier::snoozed);
            notifier.show(QStringLiteral("Velmora"), QStringLiteral("Таблетка\r\n"), c.kind);
            ASSERT_TRUE(eventually([&] { return service.count() == 1; }));
            const HeldNotificationService::Call call = service.calls()[0];
            EXPECT_EQ(call.actions.contains(FreedesktopNotifier::DoneAction), c.offersDone);
            EXPECT_EQ(call.actions.contains(FreedesktopNotifier::DoneLabel), c.offersDone);
            EXPECT_TRUE(call.actions.contains(FreedesktopNotifier::SnoozeAction));
            EXPECT_EQ(call.hints.contains(urgency), c.critical);
            if (c.critical) {
                EXPECT_EQ(call.hints.value(urgency).toInt(), 2);
            }
            service.answer(0, 7);
            ASSERT_TRUE(eventually([&] { return notifier.currentId() == 7u; }));
            if (c.offersDone) {
                service.invokeAction(7, FreedesktopNotifier::DoneAction);
                ASSERT_TRUE(eventually([&] { return done.count() == 1; }));
                EXPECT_EQ(done.at(0).at(0).toString(), QStringLiteral("Таблетка\n"));
                EXPECT_EQ(snoozed.count(), 0);
            }
        }
        service.stop();
    }
}

// The balloon that tells what was held back while quiet: its click comes back
// as the journal's, not as a balloon click, and it offers no snooze; the click
// of an ordinary balloon beside it stays a balloon click.
TEST_F(OnPrivateBus, TheQuietSummaryClickAsksForTheJournal) {
    // A service that keeps a list: both balloons stay clickable.
    auto held = startService(
        {QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("persistence")});
    ASSERT_TRUE(held);
    HeldNotificationService& service = *held;
    {
        FreedesktopNotifier notifier(client, QString());
        QSignalSpy clicked(&notifier, &FreedesktopNotifier::clicked);
        QSignalSpy journal(&notifier, &FreedesktopNotifier::journalAsked);
        FreedesktopNotifier::Kind summary;
        summary.opensJournal = true;
        notifier.show(QStringLiteral("Velmora"), QStringLiteral("Пока было…\r\nЧай\r\n"), summary);
        ASSERT_TRUE(eventually([&] { return service.count() == 1; }));
        EXPECT_EQ(service.calls()[0].actions,
                  (QStringList{QStringLiteral("default"), QStringLiteral("Открыть журнал")}));
        service.answer(0, 9);
        ASSERT_TRUE(eventually([&] { return notifier.currentId() == 9u; }));
        notifier.show(QStringLiteral("Velmora"), QStringLiteral("Чай\r\n"));
        ASSERT_TRUE(eventually([&] { return service.count() == 2; }));
        EXPECT_TRUE(service.calls()[1].actions.contains(FreedesktopNotifier::SnoozeAction));
        service.answer(1, 10);
        ASSERT_TRUE(eventually([&] { return notifier.currentId() == 10u; }));

        service.invokeAction(9, QStringLiteral("default"));
        ASSERT_TRUE(eventually([&] { return journal.count() == 1; }));
        EXPECT_EQ(clicked.count(), 0);
        service.invokeAction(10, QStringLiteral("default"));
        ASSERT_TRUE(eventually([&] { return clicked.count() == 1; }));
        EXPECT_EQ(journal.count(), 1);
    }
    service.stop();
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
