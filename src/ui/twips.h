#pragma once

#include <QRect>

class QWidget;

namespace velmora {

// Window geometry is laid out in twips, 1440 to the inch: 15 twips make one
// pixel at 96 logical dots per inch, and the layout scales with the screen.

// Twips per pixel of the screen the widget is on (its logical horizontal DPI).
double twipsPerPixel(const QWidget& widget);
// A length in twips as whole pixels, to the nearest pixel.
int twipsToPixels(int twips, double perPixel);
// Left, top, width, height in twips as a pixel rectangle.
QRect twipsRect(int left, int top, int width, int height, double perPixel);

}  // namespace velmora
