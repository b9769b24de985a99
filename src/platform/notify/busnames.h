// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace velmora {

// The session-bus names of the two desktop services the tray's balloons
// depend on: the freedesktop notification service and the StatusNotifierItem
// watcher, with which D-Bus tray hosts register.
inline const QString NotificationsService = QStringLiteral("org.freedesktop.Notifications");
inline const QString NotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
inline const QString NotificationsInterface = NotificationsService;
inline const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
inline const QString WatcherPath = QStringLiteral("/StatusNotifierWatcher");

}  // namespace velmora
