// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>

#include <functional>

namespace velmora {

// Window geometry and the notification area's callback coordinates are in
// twips, 1440 to the inch: 15 twips make one pixel at 96 logical dots per
// inch, and the layout scales with the screen.
inline constexpr double TwipsPerInch = 1440.0;
// Twips per pixel where no screen says otherwise (96 dots per inch).
inline constexpr float DefaultTwipsPerPixel = 15.0f;

// Twips per pixel for a screen of the given logical dots per inch; the
// default for none (0 or less).
double twipsPerPixel(double logicalDpi);
// What the injected reader says; the default when there is no reader.
float twipsPerPixelFrom(const std::function<float()>& reader);
// A length in twips as whole pixels, to the nearest pixel (halves away from 0).
int twipsToPixels(double twips, double perPixel);
// Left, top, width, height in twips as a pixel rectangle.
QRect twipsRect(int left, int top, int width, int height, double perPixel);

}  // namespace velmora
