// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/notify/traybuswatch.h"

#include "platform/notify/busnames.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QStringList>

namespace velmora {

namespace {

const QString& Watcher = WatcherService;
const QString& Notifications = NotificationsService;
// The one question to a peer made before the first balloon; the tray layer
// asks the same thing, with a longer wait, when it makes its icon.
constexpr int FirstAnswerMs = 1000;

// Built anew for each call, for both the blocking question of the constructor and the later
// asynchronous ones. The watcher's name serves twice, as the service addressed and as the
// interface that owns the property.
QDBusMessage hostQuestion() {
    QDBusMessage m = QDBusMessage::createMethodCall(
        Watcher, WatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    m << Watcher << QStringLiteral("IsStatusNotifierHostRegistered");
    return m;
}

// An error reply, which is also what a timeout gives, counts as no host. Properties.Get wraps its
// value in a variant, hence the two steps to reach the bool.
bool hostAnswer(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool();
}

}  // namespace

TrayBusWatch::TrayBusWatch(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(bus) {
    // Without a bus every flag stays false, so there is neither a host nor a usable service.
    if (!bus_.isConnected() || bus_.interface() == nullptr) return;
    auto* names = new QDBusServiceWatcher(this);
    names->setConnection(bus_);
    names->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    names->addWatchedService(Watcher);
    names->addWatchedService(Notifications);
    // The signals are connected before the state is read, so a change that falls between the two
    // still arrives afterwards and corrects it.
    connect(names, &QDBusServiceWatcher::serviceOwnerChanged, this, &TrayBusWatch::onOwnerChanged);
    bus_.connect(Watcher, WatcherPath, Watcher, QStringLiteral("StatusNotifierHostRegistered"),
                 this, SLOT(onHostRegistered()));
    bus_.connect(Watcher, WatcherPath, Watcher, QStringLiteral("StatusNotifierHostUnregistered"),
                 this, SLOT(onHostUnregistered()));

    // The state as it is now; the bus daemon itself answers the first two.
    QDBusConnectionInterface* daemon = bus_.interface();
    serviceOwned_ = daemon->isServiceRegistered(Notifications);
    const QDBusReply<QStringList> activatable = daemon->activatableServiceNames();
    serviceActivatable_ = activatable.isValid() && activatable.value().contains(Notifications);
    // Asked only when the watcher has an owner, because this call blocks the thread for up to
    // FirstAnswerMs.
    if (daemon->isServiceRegistered(Watcher))
        host_ = hostAnswer(bus_.call(hostQuestion(), QDBus::Block, FirstAnswerMs));
}

void TrayBusWatch::serviceFailed() {
    serviceFailed_ = true;
    // serviceUsable() accepts an owned service whatever serviceFailed_ says, so both flags have to
    // change.
    serviceOwned_ = false;
}

void TrayBusWatch::onOwnerChanged(const QString& name, const QString&, const QString& newOwner) {
    if (name == Notifications) {
        const bool had = serviceOwned_;
        serviceOwned_ = !newOwner.isEmpty();
        if (serviceOwned_) serviceFailed_ = false;
        // A direct change from one owner to another is no loss. After serviceFailed() the service
        // no longer counts as owned, so its leaving emits nothing either.
        if (had && !serviceOwned_) emit serviceLost();
        return;
    }
    if (name == Watcher) {
        // Raised even when no new question follows: an answer from the watcher that has just left
        // must not set host_ again.
        ++hostQuestion_;
        host_ = false;
        if (!newOwner.isEmpty()) askHost();
    }
}

void TrayBusWatch::onHostRegistered() {
    // The signal is newer than a question still under way. If question 4 is pending, the count
    // becomes 5 and its late answer is dropped.
    ++hostQuestion_;
    host_ = true;
}

void TrayBusWatch::onHostUnregistered() {
    // Another host may still be there: the watcher knows.
    askHost();
}

// host_ keeps its old value until the reply comes. Of several questions in flight only the last
// one counts.
void TrayBusWatch::askHost() {
    const unsigned question = ++hostQuestion_;
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(hostQuestion()), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, question](QDBusPendingCallWatcher* c) {
                c->deleteLater();
                if (question == hostQuestion_) host_ = hostAnswer(c->reply());
            });
}

}  // namespace velmora
