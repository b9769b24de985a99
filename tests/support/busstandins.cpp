// SPDX-License-Identifier: GPL-3.0-or-later
#include "busstandins.h"

#include <QThread>

#include <utility>

namespace velmora::testing {

namespace {
const QString NotifyPath = QStringLiteral("/org/freedesktop/Notifications");
// Both the bus name claimed in start() and the interface of the signals built by hand below.
const QString NotifyName = QStringLiteral("org.freedesktop.Notifications");
const QString WatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString WatcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
}  // namespace

HeldNotificationService::HeldNotificationService(const QDBusConnection& bus,
                                                 QStringList capabilities)
    : bus_(bus), capabilities_(std::move(capabilities)) {}

// The object goes up before the name, so a client that sees the name appear finds the object
// there. Only slots are exported; the signals are sent as messages of their own.
bool HeldNotificationService::start() {
    return bus_.registerObject(NotifyPath, this, QDBusConnection::ExportAllSlots) &&
           bus_.registerService(NotifyName);
}

void HeldNotificationService::stop() {
    bus_.unregisterService(NotifyName);
    bus_.unregisterObject(NotifyPath);
}

// The index counts CloseNotification calls too: after Notify, CloseNotification, Notify the second
// Notify is 2. An index past the end throws std::out_of_range. Only a Notify entry holds a message
// that can be replied to.
void HeldNotificationService::answer(std::size_t call, uint id) {
    bus_.send(calls().at(call).message.createReply(QVariant::fromValue(id)));
}

void HeldNotificationService::refuse(std::size_t call) {
    bus_.send(calls().at(call).message.createErrorReply(QStringLiteral("org.example.Refused"),
                                                        QStringLiteral("not now")));
}

void HeldNotificationService::invokeAction(uint id, const QString& key) {
    QDBusMessage m =
        QDBusMessage::createSignal(NotifyPath, NotifyName, QStringLiteral("ActionInvoked"));
    // The order and types of the arguments make up the signal's signature: a uint, then a string.
    m << id << key;
    bus_.send(m);
}

void HeldNotificationService::closeByService(uint id, uint reason) {
    QDBusMessage m =
        QDBusMessage::createSignal(NotifyPath, NotifyName, QStringLiteral("NotificationClosed"));
    m << id << reason;
    bus_.send(m);
}

// Hands out a copy made under the lock, so a test can read it while the service's thread appends
// more.
std::vector<HeldNotificationService::Call> HeldNotificationService::calls() const {
    QMutexLocker lock(&mutex_);
    return calls_;
}

std::size_t HeldNotificationService::count() const {
    QMutexLocker lock(&mutex_);
    return calls_.size();
}

QStringList HeldNotificationService::GetCapabilities() {
    return capabilities_;
}

uint HeldNotificationService::Notify(const QString&, uint replacesId, const QString& appIcon,
                                     const QString&, const QString& body,
                                     const QStringList& actions, const QVariantMap& hints, int,
                                     const QDBusMessage& message) {
    // Tells Qt not to send the return value, so the caller waits until answer() or refuse()
    // replies through the stored message. Qt fills in the message parameter itself; it is no
    // argument of the bus call.
    message.setDelayedReply(true);
    QMutexLocker lock(&mutex_);
    calls_.push_back(
        {QStringLiteral("Notify"), replacesId, body, message, appIcon, actions, hints});
    return 0;
}

void HeldNotificationService::CloseNotification(uint id) {
    QMutexLocker lock(&mutex_);
    // Not held: Qt replies once the slot returns, so an empty message is stored.
    calls_.push_back({QStringLiteral("CloseNotification"), id, QString(), QDBusMessage()});
}

StandInWatcher::StandInWatcher(const QDBusConnection& bus, bool host) : bus_(bus), host_(host) {}

bool StandInWatcher::start() {
    return bus_.registerObject(
               WatcherPath, this,
               QDBusConnection::ExportAllProperties | QDBusConnection::ExportAllSignals) &&
           bus_.registerService(WatcherName);
}

void StandInWatcher::stop() {
    bus_.unregisterService(WatcherName);
    bus_.unregisterObject(WatcherPath);
}

// Returns only after the change is made and the signal emitted. From another thread it blocks
// until the object's thread has run the lambda, so that thread needs a running event loop; from
// the object's own thread a blocking queued call would deadlock, hence the direct one.
void StandInWatcher::setHost(bool host) {
    // The signals go out from the object's own thread.
    QMetaObject::invokeMethod(
        this,
        [this, host] {
            // Set before the signal, so a client that reads the property in response gets the new
            // value.
            host_ = host;
            if (host)
                emit StatusNotifierHostRegistered();
            else
                emit StatusNotifierHostUnregistered();
        },
        thread() == QThread::currentThread() ? Qt::DirectConnection : Qt::BlockingQueuedConnection);
}

}  // namespace velmora::testing
