// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace velmora {

// The screens' twips per pixel (platform/twips.h): 1440 / their logical dots
// per inch, 15 at 96 dpi and where there is no screen.

// The primary screen's, horizontally.
float twipsPerPixelX();
// The screen's the widget is on (its logical horizontal DPI).
double twipsPerPixel(const QWidget& widget);

}  // namespace velmora
