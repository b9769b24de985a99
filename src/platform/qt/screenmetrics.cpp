// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/screenmetrics.h"

#include "platform/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace velmora {

float twipsPerPixelX() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the 0.0 selects the default of 15; 120 dpi gives 1440 / 120 = 12.
    return static_cast<float>(twipsPerPixel(screen ? screen->logicalDotsPerInchX() : 0.0));
}

double twipsPerPixel(const QWidget& widget) {
    // Calls the overload for a number, not itself.
    return twipsPerPixel(widget.logicalDpiX());
}

}  // namespace velmora
