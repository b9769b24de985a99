// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QPixmap>

namespace velmora {

// The program's icon (every window's icon and the tray icon's picture):
// the alarm clock in 16, 22, 24, 32, 48, 64, 128 and 256 pixels, each drawn
// at its first use.
QIcon programIcon();
// The alarm clock drawn in size × size pixels.
QPixmap programPicture(int size);
// The small pictures of the image list: 1..4 the row icons of the schedule
// types 0..3, 5 add, 6 change, 7 remove, 8 the
// journal, 20 the month calendar. 16 × 16.
QPixmap smallPicture(int number);

}  // namespace velmora
