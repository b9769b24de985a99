// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's «do not disturb» as the watch follows it on a private bus:
// stand-ins answer each desktop's read and send its change signal.
#include "platform/notify/quietwatch.h"

#include "eventloop.h"
#include "privatebus.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSignalSpy>

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

namespace velmora {
namespace {

using testing::eventually;
using testing::PrivateBus;
using testing::settle;

// Answers org.freedesktop.DBus.Properties.Get for the notification service
// and xfconf's GetProperty of one property (its interface or channel and
// its name) with the value the test set; any other is unknown.
class SettingsStandIn final : public QDBusVirtualObject {
  public:
    SettingsStandIn(QString scope, QString name)
        : scope_(std::move(scope)), name_(std::move(name)) {}
    std::atomic<bool> value{false};
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
        const QList<QVariant> args = m.arguments();
        if ((m.member() == QLatin1String("Get") || m.member() == QLatin1String("GetProperty")) &&
            args.size() == 2 && args[0].toString() == scope_ && args[1].toString() == name_) {
            bus.send(m.createReply(QVariant::fromValue(QDBusVariant(value.load()))));
        } else {
            bus.send(m.createErrorReply(QDBusError::UnknownProperty, QStringLiteral("unknown")));
        }
        return true;
    }

  private:
    const QString scope_, name_;
};

class QuietOnPrivateBus : public ::testing::Test {
  protected:
    void SetUp() override {
        if (bus.address().isEmpty()) GTEST_SKIP() << "dbus-daemon did not start";
        static int n = 0;
        const QString suffix = QString::number(++n);
        clientName = QStringLiteral("qclient") + suffix;
        serverName = QStringLiteral("qserver") + suffix;
        client = QDBusConnection::connectToBus(QString::fromUtf8(bus.address()), clientName);
        server = QDBusConnection::connectToBus(QString::fromUtf8(bus.address()), serverName);
        ASSERT_TRUE(client.isConnected());
        ASSERT_TRUE(server.isConnected());
    }
    void TearDown() override {
        client = QDBusConnection(QString());
        server = QDBusConnection(QString());
        if (!clientName.isEmpty()) QDBusConnection::disconnectFromBus(clientName);
        if (!serverName.isEmpty()) QDBusConnection::disconnectFromBus(serverName);
    }

    PrivateBus bus;
    QString clientName, serverName;
    QDBusConnection client{QString()};
    QDBusConnection server{QString()};
};

QDBusMessage propertiesChanged(const QString& interface, const QString& name, bool value) {
    QDBusMessage m = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                QStringLiteral("org.freedesktop.DBus.Properties"),
                                                QStringLiteral("PropertiesChanged"));
    m << interface << QVariantMap{{name, QVariant::fromValue(QDBusVariant(value))}}
      << QStringList();
    return m;
}

QDBusMessage xfconfChanged(const QString& property, bool value) {
    QDBusMessage m = QDBusMessage::createSignal(QStringLiteral("/org/xfce/Xfconf"),
                                                QStringLiteral("org.xfce.Xfconf"),
                                                QStringLiteral("PropertyChanged"));
    m << QStringLiteral("xfce4-notifyd") << property << QVariant::fromValue(QDBusVariant(value));
    return m;
}

// Each desktop's setting read at the start and followed through its own
// signal; another property of the same object changes nothing.
TEST_F(QuietOnPrivateBus, EachDesktopsSettingIsReadAndFollowed) {
    const QString kde = QStringLiteral("org.freedesktop.Notifications");
    const QString dunst = QStringLiteral("org.dunstproject.cmd0");
    const struct {
        const char* name;
        QString service, path, scope, property;
        std::function<QDBusMessage(bool)> signal;
        std::function<QDBusMessage()> other;
    } cases[] = {
        {"KDE Plasma: Inhibited", kde, QStringLiteral("/org/freedesktop/Notifications"), kde,
         QStringLiteral("Inhibited"),
         [&](bool v) { return propertiesChanged(kde, QStringLiteral("Inhibited"), v); },
         [&] { return propertiesChanged(kde, QStringLiteral("Other"), true); }},
        {"dunst: paused", kde, QStringLiteral("/org/freedesktop/Notifications"), dunst,
         QStringLiteral("paused"),
         [&](bool v) { return propertiesChanged(dunst, QStringLiteral("paused"), v); },
         [&] { return propertiesChanged(kde, QStringLiteral("paused"), true); }},
        {"XFCE: /do-not-disturb", QStringLiteral("org.xfce.Xfconf"),
         QStringLiteral("/org/xfce/Xfconf"), QStringLiteral("xfce4-notifyd"),
         QStringLiteral("/do-not-disturb"),
         [](bool v) { return xfconfChanged(QStringLiteral("/do-not-disturb"), v); },
         [] { return xfconfChanged(QStringLiteral("/other"), true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsStandIn standIn(c.scope, c.property);
        standIn.value = true;
        ASSERT_TRUE(server.registerVirtualObject(c.path, &standIn));
        ASSERT_TRUE(server.registerService(c.service));
        {
            QuietWatch watch(client);
            QSignalSpy changed(&watch, &QuietWatch::quietChanged);
            // Quiet already when the program starts.
            ASSERT_TRUE(eventually([&] { return watch.quiet(); }));
            server.send(c.signal(false));
            ASSERT_TRUE(eventually([&] { return !watch.quiet(); }));
            server.send(c.other());
            settle();
            EXPECT_FALSE(watch.quiet());
            server.send(c.signal(true));
            ASSERT_TRUE(eventually([&] { return watch.quiet(); }));
            ASSERT_EQ(changed.count(), 3);
            EXPECT_EQ(changed.at(1).at(0).toBool(), false);
            EXPECT_EQ(changed.at(2).at(0).toBool(), true);
            // The service leaves: its quiet goes with it.
            server.unregisterService(c.service);
            ASSERT_TRUE(eventually([&] { return !watch.quiet(); }));
        }
        server.unregisterObject(c.path);
    }
}

// GNOME's show-banners is read again when dconf tells of a change under its
// path, and only then.
TEST_F(QuietOnPrivateBus, GnomeIsReadAgainOnDconfsSignal) {
    bool showBanners = false;
    int reads = 0;
    QuietWatch watch(client, [&](std::function<void(bool)> answer) {
        ++reads;
        answer(showBanners);
    });
    EXPECT_TRUE(watch.quiet());
    const auto notify = [&](const char* prefix, QStringList changes) {
        QDBusMessage m = QDBusMessage::createSignal(QStringLiteral("/ca/desrt/dconf/Writer/user"),
                                                    QStringLiteral("ca.desrt.dconf.Writer"),
                                                    QStringLiteral("Notify"));
        m << QString::fromUtf8(prefix) << changes << QStringLiteral("tag");
        server.send(m);
    };
    showBanners = true;
    notify("/org/gnome/desktop/interface/", {QStringLiteral("clock-format")});
    settle();
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(watch.quiet());
    notify("/org/gnome/desktop/notifications/", {QStringLiteral("show-banners")});
    ASSERT_TRUE(eventually([&] { return !watch.quiet(); }));
    EXPECT_EQ(reads, 2);
    showBanners = false;
    notify("/org/gnome/desktop/notifications/show-banners", {QString()});
    ASSERT_TRUE(eventually([&] { return watch.quiet(); }));
}

// The start-up waits for every setting's first answer: with no desktop
// service on the bus the reads fail at once, and GNOME's read is held here.
// The wait ends at the last answer, with the quiet it brought, and runs its
// work once; with an answer that never comes it ends at its bound.
TEST_F(QuietOnPrivateBus, WhenKnownWaitsForTheFirstAnswers) {
    std::function<void(bool)> gnomeAnswer;
    QuietWatch watch(client, [&](std::function<void(bool)> answer) { gnomeAnswer = answer; });
    std::vector<bool> ranQuiet;
    watch.whenKnown([&] { ranQuiet.push_back(watch.quiet()); }, 600000);
    settle();
    EXPECT_FALSE(watch.known());
    EXPECT_TRUE(ranQuiet.empty());
    ASSERT_TRUE(gnomeAnswer);
    gnomeAnswer(false);  // show-banners false: quiet
    ASSERT_TRUE(eventually([&] { return !ranQuiet.empty(); }));
    EXPECT_EQ(ranQuiet, std::vector<bool>{true});
    EXPECT_TRUE(watch.known());
    // Known: at once.
    watch.whenKnown([&] { ranQuiet.push_back(watch.quiet()); }, 600000);
    EXPECT_EQ(ranQuiet, (std::vector<bool>{true, true}));
    settle();
    EXPECT_EQ(ranQuiet.size(), 2u);

    QuietWatch silent(client, [](std::function<void(bool)>) {});
    bool ran = false;
    silent.whenKnown([&] { ran = true; }, 50);
    ASSERT_TRUE(eventually([&] { return ran; }));
    EXPECT_FALSE(silent.known());
}

}  // namespace
}  // namespace velmora
