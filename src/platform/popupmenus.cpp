/*
 * Goes by the Qt platform plugin's name, with "wayland-egl" counting as Wayland too.
 */
#include "platform/popupmenus.h"

#include <QGuiApplication>

namespace velmora {

bool popupMenusStandAlone() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace velmora
