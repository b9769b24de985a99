// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcessEnvironment>
#include <QStringList>

namespace velmora {

// Whether the window toolkit has a display to open: without one it would
// abort the program. A display is given by a non-empty QT_QPA_PLATFORM,
// DISPLAY or WAYLAND_DISPLAY (each alone is enough), or by the toolkit's
// -platform argument.
bool displayGiven(const QStringList& arguments, const QProcessEnvironment& environment);

}  // namespace velmora
