// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/displaygiven.h"

namespace velmora {

bool displayGiven(const QStringList& arguments, const QProcessEnvironment& environment) {
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!environment.value(QString::fromLatin1(variable)).isEmpty()) return true;
    // The match is on the whole argument, case included; the platform name that follows it is not
    // looked at here.
    return arguments.contains(QStringLiteral("-platform"));
}

}  // namespace velmora
