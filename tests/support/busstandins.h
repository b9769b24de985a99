// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace velmora::testing {

// A notification service on a test's bus that holds every Notify call until
// the test answers it, with an id or with an error. Give it a thread of its
// own (moveToThread): the notifier asks some things with a blocking call.
class HeldNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

  public:
    struct Call {
        QString member;  // "Notify" or "CloseNotification"
        uint id = 0;     // replaces_id, or the id to close
        QString body;
        QDBusMessage message;
        QString appIcon;
        QStringList actions;
        QVariantMap hints;
    };

    // capabilities: what GetCapabilities answers.
    explicit HeldNotificationService(const QDBusConnection& bus,
                                     QStringList capabilities = {QStringLiteral("actions"),
                                                                 QStringLiteral("body")});
    // Registers the object and the service name; false when refused.
    bool start();
    void stop();
    void answer(std::size_t call, uint id);
    void refuse(std::size_t call);
    // The user chose an action of a notification (the service's signal).
    void invokeAction(uint id, const QString& key);
    // The service took the notification away (reason 2: the user closed it).
    void closeByService(uint id, uint reason = 2);
    // The calls so far, in order.
    std::vector<Call> calls() const;
    std::size_t count() const;

  public slots:
    QStringList GetCapabilities();
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expireTimeout, const QDBusMessage& message);
    void CloseNotification(uint id);

  private:
    QDBusConnection bus_;
    const QStringList capabilities_;
    mutable QMutex mutex_;
    std::vector<Call> calls_;
};

// An org.kde.StatusNotifierWatcher on a test's bus whose host registration
// the test sets; setHost sends the watcher's signal as a real one does. Give
// it a thread of its own, as the watch asks it with a blocking call.
class StandInWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

  public:
    StandInWatcher(const QDBusConnection& bus, bool host);
    bool start();
    void stop();
    void setHost(bool host);
    bool hostRegistered() const { return host_; }  // read from the bus's thread
    int protocolVersion() const { return 0; }

  signals:
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();

  private:
    QDBusConnection bus_;
    bool host_;
};

}  // namespace velmora::testing
