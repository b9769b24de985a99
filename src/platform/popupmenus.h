#pragma once

namespace velmora {

// True where a pop-up menu can be shown on its own at the mouse pointer. On
// Wayland a menu with no window of ours under the pointer has no surface to
// hang from and becomes an ordinary window of its own; there the tray's
// menu is the one the tray host draws.
bool popupMenusStandAlone();

}  // namespace velmora
