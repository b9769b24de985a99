// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace velmora {

// Where a balloon goes: the desktop's notification service, the tray's own
// balloon window, or nowhere.
enum class BalloonRoute { NotificationService, BalloonWindow, Nowhere };

// What the desktop offers when a balloon is to be shown.
struct BalloonSituation {
    // A tray that shows D-Bus icons (a StatusNotifierItem host) is
    // registered: the icon is drawn by the host, which has no balloons of
    // its own, so our window would stand apart from it.
    bool statusNotifierHost = false;
    // A tray docks the icon itself (XEmbed), so our window can point at it.
    bool trayDocksIcon = false;
    // A notification service runs, or the bus can start one and its last
    // start has not failed.
    bool serviceUsable = false;
    // There is a screen to show our own window on.
    bool screen = true;
};

// The notification service where the icon is drawn by a D-Bus host or where
// no tray docks it; our own window by a docked icon, and whenever the
// service is missing or has failed; nowhere only when neither can show it.
BalloonRoute routeBalloon(const BalloonSituation& s);

}  // namespace velmora
