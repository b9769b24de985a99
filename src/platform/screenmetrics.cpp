/*
 * Converts logical dots per inch to twips per pixel, with 0 standing for a missing screen: 144 dpi
 * gives 1440 / 144 = 10.
 */
#include "platform/screenmetrics.h"

#include <QGuiApplication>
#include <QScreen>

namespace velmora {

float twipsPerPixelX() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return static_cast<float>(twipsPerPixel(screen ? screen->logicalDotsPerInchX() : 0.0));
}

double twipsPerPixel(double logicalDpi) { return logicalDpi > 0 ? 1440.0 / logicalDpi : 15.0; }

}  // namespace velmora
