// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace velmora {

// What the session bus says about the two desktop services a tray icon's
// balloons depend on: whether a StatusNotifierItem host (a tray that shows
// D-Bus icons) is registered with the org.kde.StatusNotifierWatcher, and
// whether an org.freedesktop.Notifications service runs or can be started.
//
// Read once when made; from then on kept up to date from the bus's own
// signals (the owner changes of both names, the watcher's host signals), so
// that asking costs nothing and never waits for a peer.
class TrayBusWatch final : public QObject {
    Q_OBJECT

  public:
    explicit TrayBusWatch(const QDBusConnection& bus, QObject* parent = nullptr);
    TrayBusWatch(const TrayBusWatch&) = delete;
    TrayBusWatch& operator=(const TrayBusWatch&) = delete;

    bool statusNotifierHost() const { return host_; }
    // A notification service runs, or the bus can start one that has not
    // failed since it was last seen.
    bool serviceUsable() const { return serviceOwned_ || (serviceActivatable_ && !serviceFailed_); }
    // The service did not take a balloon (it refused it, or could not be
    // started): not used again until a service appears on the bus.
    void serviceFailed();

  signals:
    // The notification service left the bus (its balloons went with it).
    void serviceLost();

  private slots:
    void onOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
    void onHostRegistered();
    void onHostUnregistered();

  private:
    void askHost();

    QDBusConnection bus_;
    bool host_ = false;
    bool serviceOwned_ = false;
    bool serviceActivatable_ = false;
    bool serviceFailed_ = false;
    // Answers of the watcher that come back after a newer question are stale.
    unsigned hostQuestion_ = 0;
};

}  // namespace velmora
