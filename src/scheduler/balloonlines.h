// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace velmora {

// What begins the balloon line a check adds for each program it starts; a
// snoozed reminder leaves such lines out, since it starts nothing.
inline QString startLinePrefix() {
    return QStringLiteral("Старт: ");
}

}  // namespace velmora
