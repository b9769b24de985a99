// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace velmora {

// Makes a top-level window of ours read as an application window to a
// screen reader (the Window role, which says its title); a plain QWidget
// would be read as a filler. Call it in the window's constructor, before
// anything asks for the window's accessible interface.
void readAsWindow(QWidget& window);

}  // namespace velmora
