#include "platform/notify/freedesktopnotifier.h"

#include "platform/linebreaks.h"
#include "platform/notify/busnames.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantMap>
#include <QtDebug>

namespace velmora {

namespace {

const QString& Service = NotificationsService;
const QString& Path = NotificationsPath;
const QString& Interface = NotificationsInterface;
// A program about to end waits this long for its balloon to go.
constexpr int CloseTimeoutMs = 1000;
// Asked once, before the first balloon.
constexpr int CapabilitiesTimeoutMs = 1000;

}  // namespace

FreedesktopNotifier::FreedesktopNotifier(const QString& appIcon, QObject* parent)
    : FreedesktopNotifier(QDBusConnection::sessionBus(), appIcon, parent) {}

FreedesktopNotifier::FreedesktopNotifier(const QDBusConnection& bus, const QString& appIcon,
                                         QObject* parent)
    : QObject(parent), bus_(bus), appIcon_(appIcon) {
    if (!bus_.isConnected()) return;
    bus_.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this,
                 SLOT(onActionInvoked(uint, QString)));
    bus_.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this,
                 SLOT(onNotificationClosed(uint, uint)));
}

FreedesktopNotifier::~FreedesktopNotifier() = default;

void FreedesktopNotifier::show(const QString& title, const QString& text) {
    if (text.isEmpty()) {
        close();
        return;
    }
    send({title, text});
}

void FreedesktopNotifier::close() {
    send({});
}

void FreedesktopNotifier::closeNow() {
    queued_.reset();
    if (pending_ && pendingCall_) {
        QDBusPendingReply<uint> reply = *pendingCall_;
        reply.waitForFinished();
        id_ = reply.isError() ? 0 : reply.value();
        delete pendingCall_;
        pendingCall_ = nullptr;
        pending_ = false;
    }
    if (!bus_.isConnected() || id_ == 0) return;
    QDBusMessage m = QDBusMessage::createMethodCall(Service, Path, Interface,
                                                    QStringLiteral("CloseNotification"));
    m << id_;
    bus_.call(m, QDBus::Block, CloseTimeoutMs);
    id_ = 0;
}

void FreedesktopNotifier::send(const Request& r) {
    if (pending_) {
        // Until the answer names our balloon, a new one would stack beside it.
        queued_ = r;
        return;
    }
    if (!bus_.isConnected()) return;
    if (r.text.isEmpty()) {
        if (id_ == 0) return;
        QDBusMessage m = QDBusMessage::createMethodCall(Service, Path, Interface,
                                                        QStringLiteral("CloseNotification"));
        m << id_;
        bus_.asyncCall(m);
        id_ = 0;
        return;
    }
    QString body = plainLineBreaks(r.text);
    // A service that reads markup would take "<" and "&" in a task's
    // message for markup and show something else, or nothing.
    if (serviceReadsMarkup()) body = body.toHtmlEscaped();
    QDBusMessage m =
        QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    m << QStringLiteral("Velmora") << id_ << appIcon_ << r.title << body
      << QStringList{QStringLiteral("default"), QStringLiteral("Открыть")} << QVariantMap()
      << qint32(-1);
    pending_ = true;
    inFlight_ = r;
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(m), this);
    pendingCall_ = call;
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* c) { onNotifyFinished(c); });
}

bool FreedesktopNotifier::serviceReadsMarkup() {
    if (!readsMarkup_) {
        const QDBusMessage m = QDBusMessage::createMethodCall(Service, Path, Interface,
                                                              QStringLiteral("GetCapabilities"));
        const QDBusReply<QStringList> caps = bus_.call(m, QDBus::Block, CapabilitiesTimeoutMs);
        if (!caps.isValid()) return false;  // asked again next time
        readsMarkup_ = caps.value().contains(QStringLiteral("body-markup"));
    }
    return *readsMarkup_;
}

void FreedesktopNotifier::onNotifyFinished(QDBusPendingCallWatcher* call) {
    call->deleteLater();
    pendingCall_ = nullptr;
    pending_ = false;
    const QDBusPendingReply<uint> reply = *call;
    if (reply.isError()) {
        qWarning("Velmora: the notification service did not take the balloon: %s",
                 qPrintable(reply.error().message()));
        id_ = 0;
        const Request newest = queued_ ? *queued_ : inFlight_;
        queued_.reset();
        emit refused(newest.title, newest.text);
        return;
    }
    id_ = reply.value();
    if (queued_) {
        const Request next = *queued_;
        queued_.reset();
        send(next);
    }
}

void FreedesktopNotifier::forget() {
    id_ = 0;
    readsMarkup_.reset();
}

void FreedesktopNotifier::onActionInvoked(uint id, const QString& actionKey) {
    if (id != 0 && id == id_ && actionKey == QLatin1String("default")) emit clicked();
}

void FreedesktopNotifier::onNotificationClosed(uint id, uint /*reason*/) {
    if (id != 0 && id == id_) id_ = 0;
}

}  // namespace velmora
