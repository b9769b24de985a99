// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace velmora {

// What begins the balloon line a check adds for each program it starts; a
// snoozed reminder leaves such lines out, since it starts nothing.
inline QString startLinePrefix() {
    return QStringLiteral("Старт: ");
}

// The line a check adds in place of the start line for a task whose program
// came from the calendar server and is not allowed here; a snoozed reminder
// leaves it out too.
inline QString heldProgramLine() {
    return QStringLiteral("Программа с сервера не запущена");
}

}  // namespace velmora
