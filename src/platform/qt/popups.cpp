// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/popups.h"

#include <QGuiApplication>

namespace velmora {

bool popupsStandAlone() {
    // A prefix match, so that plugin names such as "wayland-egl" count as well.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace velmora
