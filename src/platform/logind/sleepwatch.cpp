// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/logind/sleepwatch.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <utility>

namespace velmora {

namespace {

const QString Service = QStringLiteral("org.freedesktop.login1");
const QString Path = QStringLiteral("/org/freedesktop/login1");
const QString Manager = QStringLiteral("org.freedesktop.login1.Manager");

}  // namespace

QString SleepWatch::lockReason() {
    return QStringLiteral("Velmora: будильник задач");
}

SleepWatch::SleepWatch(QDBusConnection bus, std::function<void()> beforeSleep,
                       std::function<void()> afterSleep, QObject* parent)
    : QObject(parent),
      bus_(std::move(bus)),
      beforeSleep_(std::move(beforeSleep)),
      afterSleep_(std::move(afterSleep)) {
    // Without a connected bus nothing is set up: watching() and locked() both stay false.
    if (!bus_.isConnected()) return;
    // Connected before the lock is asked for, so a sleep announced while that request is under way
    // still reaches the slot.
    watching_ = bus_.connect(Service, Path, Manager, QStringLiteral("PrepareForSleep"), this,
                             SLOT(onPrepareForSleep(bool)));
    takeLock();
}

void SleepWatch::takeLock() {
    // asking_ covers the time between request and reply, lock_ the time after it, so a repeated
    // call never sends a second request or takes a second lock.
    if (asking_ || lock_.isValid() || !bus_.isConnected()) return;
    asking_ = true;
    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, Path, Manager, QStringLiteral("Inhibit"));
    // The mode "delay" only postpones a sleep, for no longer than logind's own limit; beforeSleep_
    // has to finish within it.
    call << QStringLiteral("sleep") << QStringLiteral("Velmora") << lockReason()
         << QStringLiteral("delay");
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        // Cleared on an error too, otherwise no later call could ask again. After a refusal lock_
        // stays invalid until the end of the next sleep brings another try.
        asking_ = false;
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
        if (!reply.isError()) lock_ = reply.value();
        w->deleteLater();
    });
}

void SleepWatch::onPrepareForSleep(bool start) {
    if (start) {
        if (beforeSleep_) beforeSleep_();
        // Closing the lock's descriptor lets the sleep go on.
        lock_ = QDBusUnixFileDescriptor();
    } else {
        // Asked for first, so a slow afterSleep_ does not put off the request; the reply itself
        // comes later, through the event loop.
        takeLock();
        if (afterSleep_) afterSleep_();
    }
}

}  // namespace velmora
