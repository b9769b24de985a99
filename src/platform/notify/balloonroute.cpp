// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/notify/balloonroute.h"

namespace velmora {

// The order matters: with a usable service, our window wins only beside a docked icon with no host
// registered.
BalloonRoute routeBalloon(const BalloonSituation& s) {
    if (s.serviceUsable && (s.statusNotifierHost || !s.trayDocksIcon))
        return BalloonRoute::NotificationService;
    if (s.screen) return BalloonRoute::BalloonWindow;
    return s.serviceUsable ? BalloonRoute::NotificationService : BalloonRoute::Nowhere;
}

}  // namespace velmora
