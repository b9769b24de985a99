#pragma once

namespace velmora {

// The primary screen's horizontal twips per pixel: 1440 / its logical dots
// per inch (15 at 96 dpi; 15 when there is no screen).
float twipsPerPixelX();
// Twips per pixel for a screen of the given logical dots per inch (15 for none).
double twipsPerPixel(double logicalDpi);

}  // namespace velmora
