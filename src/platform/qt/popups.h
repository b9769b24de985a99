// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace velmora {

// True where a pop-up (a menu at the mouse pointer, a tooltip-like balloon)
// can be shown on its own. On Wayland a pop-up needs a window of ours to hang
// from: a menu with none becomes an ordinary window of its own (there the
// tray's menu is the one the tray host draws), a balloon becomes part of
// whichever window has the focus.
bool popupsStandAlone();

}  // namespace velmora
