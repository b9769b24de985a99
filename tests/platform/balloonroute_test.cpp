// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/notify/balloonroute.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// With a screen, the service gets the balloon if it is usable and there is either a D-Bus host or
// no tray at all; an XEmbed tray alone keeps the window even beside a usable service. Without a
// screen no window can show, so the service is the only way left, and with neither the balloon
// goes nowhere.
TEST(BalloonRouteTest, EveryDesktopGetsTheBalloonSomewhereItCanShowIt) {
    using R = BalloonRoute;
    struct Case {
        const char* desktop;
        // Filled by position, so the order of its four flags matters to every row below.
        BalloonSituation s;
        R route;
    };
    // statusNotifierHost, trayDocksIcon, serviceUsable, screen
    const Case cases[] = {
        {"D-Bus tray with a notification service",
         {true, false, true, true},
         R::NotificationService},
        {"D-Bus tray, no service (or it failed)", {true, false, false, true}, R::BalloonWindow},
        {"a D-Bus host beside an XEmbed tray", {true, true, true, true}, R::NotificationService},
        {"XEmbed tray with a service", {false, true, true, true}, R::BalloonWindow},
        {"XEmbed tray, no service", {false, true, false, true}, R::BalloonWindow},
        {"no tray, a service", {false, false, true, true}, R::NotificationService},
        {"no tray, no service", {false, false, false, true}, R::BalloonWindow},
        {"no screen, a service", {false, true, true, false}, R::NotificationService},
        {"no screen, no service", {true, false, false, false}, R::Nowhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop);
        EXPECT_EQ(routeBalloon(c.s), c.route);
    }
}

}  // namespace
}  // namespace velmora
