#include "platform/screenmetrics.h"

#include <QGuiApplication>
#include <QScreen>

namespace velmora {

float twipsPerPixelX() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchX() : 0.0;
    if (dpi <= 0.0) return 15.0f;
    return static_cast<float>(1440.0 / dpi);
}

}  // namespace velmora
