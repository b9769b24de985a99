#include "ui/pictures.h"

#include <QPainter>

namespace velmora {

// Placeholder pictures until the drawn ones land.
QIcon programIcon() {
    QPixmap p(32, 32);
    p.fill(QColor(40, 110, 200));
    return QIcon(p);
}

QPixmap smallPicture(int number) {
    QPixmap p(16, 16);
    p.fill(QColor::fromHsv((number * 50) % 360, 160, 200));
    return p;
}

}  // namespace velmora
