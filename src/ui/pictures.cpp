// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pictures.h"

#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace velmora {

namespace {

// Draws the pictures in code, without image files. The small ones are chosen by number and painted
// afresh at each call on a shared kind of 16 × 16 transparent canvas; later shapes cover earlier
// ones, so the order of painting matters. The program icon is one drawing on a larger square of
// units, scaled to each size and simplified for the smallest.
const QColor Outline(70, 70, 70);
const QColor Page(255, 255, 255);
const QColor CalendarRed(210, 60, 60);
const QColor Cell(190, 190, 190);
const QColor Mark(40, 100, 200);
const QColor Green(46, 150, 64);
const QColor DarkGreen(25, 90, 35);

// A new pixmap's contents are undefined, so it is cleared first. Each picture has its own painter,
// so draw may leave pen, brush and transform changed.
template <typename Draw>
QPixmap small(Draw draw) {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return p;
}

// A calendar page with its red header and the two rings, left at x, top at y,
// w × h pixels; the 2 × 2 day cells in a 3 × 2 grid below the header.
void calendarPage(QPainter& p, int x, int y, int w, int h) {
    p.setPen(QPen(Outline, 1.0));
    p.setBrush(Page);
    // The half-pixel offset puts the outline on whole pixels: with x 1 and w 14 the edges lie at
    // 1.5 and 14.5, filling columns 1 and 14.
    p.drawRect(QRectF(x + 0.5, y + 1.5, w - 1, h - 2));
    p.fillRect(QRect(x + 1, y + 2, w - 2, 3), CalendarRed);
    p.fillRect(QRect(x + 3, y, 1, 3), Outline);
    p.fillRect(QRect(x + w - 4, y, 1, 3), Outline);
}

// Columns step by 4 and rows by 3: on a page at 1, 1 the cell in column 1, row 1 starts at 7, 11.
QRect dayCell(int x, int y, int col, int row) {
    return QRect(x + 2 + col * 4, y + 7 + row * 3, 2, 2);
}

void dayCells(QPainter& p, int x, int y) {
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) p.fillRect(dayCell(x, y, c, r), Cell);
}

QPixmap onDate() {
    return small([](QPainter& p) {
        calendarPage(p, 1, 1, 14, 14);
        dayCells(p, 1, 1);
        p.fillRect(dayCell(1, 1, 1, 1).adjusted(-1, -1, 1, 1), CalendarRed);
    });
}

// A month's page, its days in cells: the calendar button.
QPixmap month() {
    return small([](QPainter& p) {
        calendarPage(p, 1, 1, 14, 14);
        dayCells(p, 1, 1);
    });
}

QPixmap onWeekday() {
    return small([](QPainter& p) {
        calendarPage(p, 1, 1, 14, 14);
        dayCells(p, 1, 1);
        const QRect top = dayCell(1, 1, 1, 0);
        const QRect bottom = dayCell(1, 1, 1, 1);
        // The union also covers the gap between the rows, giving one bar 4 pixels wide and 7 high.
        p.fillRect(top.united(bottom).adjusted(-1, -1, 1, 1), Mark);
    });
}

QPixmap daily() {
    return small([](QPainter& p) {
        const QPointF c(8.0, 8.5);
        // clockwise from eleven o'clock round to nine, the head pointing up into the gap
        p.setPen(QPen(Green, 2.0, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        // Qt takes sixteenths of a degree, anticlockwise from three o'clock; the negative span
        // runs clockwise from 120° to -170°, just short of nine.
        p.drawArc(QRectF(c.x() - 5.5, c.y() - 5.5, 11.0, 11.0), 120 * 16, -290 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(Green);
        p.drawPolygon(QPolygonF({QPointF(0.0, 9.0), QPointF(5.5, 9.0), QPointF(2.75, 4.5)}));
        // the clock's two hands
        p.setPen(QPen(Outline, 1.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c, QPointF(c.x(), c.y() - 3.5));
        p.drawLine(c, QPointF(c.x() + 2.5, c.y()));
    });
}

QPixmap fromDate() {
    return small([](QPainter& p) {
        calendarPage(p, 0, 0, 12, 12);
        // These cells step by 3: dayCell's step of 4 would put the third one on this narrower
        // page's right outline.
        p.fillRect(QRect(2, 7, 2, 2), CalendarRed);
        p.fillRect(QRect(5, 7, 2, 2), Cell);
        p.fillRect(QRect(8, 7, 2, 2), Cell);
        QPolygonF arrow({QPointF(4.5, 10.5), QPointF(9.5, 10.5), QPointF(9.5, 7.5),
                         QPointF(15.5, 11.5), QPointF(9.5, 15.5), QPointF(9.5, 12.5),
                         QPointF(4.5, 12.5)});
        p.setPen(QPen(DarkGreen, 1.0));
        p.setBrush(Green);
        p.drawPolygon(arrow);
    });
}

QPixmap add() {
    return small([](QPainter& p) {
        QPainterPath plus;
        plus.addRect(QRectF(6.5, 1.5, 3.0, 13.0));
        plus.addRect(QRectF(1.5, 6.5, 13.0, 3.0));
        plus.setFillRule(Qt::WindingFill);
        p.setPen(QPen(DarkGreen, 1.0));
        p.setBrush(Green);
        // Merging the bars removes the edges inside the crossing, which the pen would otherwise
        // trace. Winding fill keeps the overlap, which the default odd-even rule would leave
        // empty.
        p.drawPath(plus.simplified());
    });
}

QPixmap change() {
    return small([](QPainter& p) {
        // With the origin in the middle and the axes turned 45° anticlockwise, the pencil is laid
        // out along x; its point, at negative x, lands at the lower left.
        p.translate(8.0, 8.0);
        p.rotate(-45.0);
        p.setPen(QPen(Outline, 0.8));
        // body, eraser, sharpened wood and the lead
        p.setBrush(QColor(242, 193, 46));
        p.drawRect(QRectF(-4.0, -2.0, 8.5, 4.0));
        p.setBrush(QColor(235, 130, 150));
        p.drawRect(QRectF(4.5, -2.0, 2.5, 4.0));
        p.setBrush(QColor(232, 201, 160));
        p.drawPolygon(QPolygonF({QPointF(-4.0, -2.0), QPointF(-7.5, 0.0), QPointF(-4.0, 2.0)}));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 40, 40));
        p.drawPolygon(QPolygonF({QPointF(-6.3, -0.7), QPointF(-7.8, 0.0), QPointF(-6.3, 0.7)}));
    });
}

QPixmap remove() {
    return small([](QPainter& p) {
        // Both strokes are drawn dark before either is drawn light, so no dark edge cuts the
        // crossing. Widths 4.2 and 2.6 leave a border of 0.8 on each side.
        for (const auto& [color, width] :
             {std::pair{QColor(120, 20, 20), 4.2}, std::pair{QColor(220, 50, 50), 2.6}}) {
            p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
            p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
        }
    });
}

// An open log book: a page of written lines with a small clock at its corner.
QPixmap journal() {
    return small([](QPainter& p) {
        p.setPen(QPen(Outline, 1.0));
        p.setBrush(Page);
        p.drawRect(QRectF(1.5, 0.5, 11.0, 14.0));
        p.fillRect(QRect(2, 1, 2, 14), Mark);
        for (int y = 3; y <= 12; y += 3) p.fillRect(QRect(5, y, 6, 1), Cell);
        p.setPen(QPen(DarkGreen, 1.0));
        p.setBrush(Green);
        // The circle spans 8.5 to 15.5, which puts its centre, where both hands start, at 12, 12.
        p.drawEllipse(QRectF(8.5, 8.5, 7.0, 7.0));
        p.setPen(QPen(Page, 1.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12.0, 12.0), QPointF(12.0, 10.0));
        p.drawLine(QPointF(12.0, 12.0), QPointF(13.5, 12.0));
    });
}

// The program's picture, an alarm clock with its two bells, drawn on a
// 256-unit square scaled to size × size pixels.
QPixmap alarmClock(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);
    // Under 32 pixels a unit is less than an eighth of a pixel, so the hour marks are dropped and
    // the hands thickened.
    const bool detailed = size >= 32;
    const QColor dark(90, 25, 15);
    const QPointF centre(128.0, 140.0);

    // legs
    p.setPen(QPen(dark, 16.0, Qt::SolidLine, Qt::RoundCap));
    // The upper ends lie about 87 units from the centre, within the body's radius of 98, so the
    // body painted later hides them.
    p.drawLine(QPointF(76.0, 210.0), QPointF(52.0, 242.0));
    p.drawLine(QPointF(180.0, 210.0), QPointF(204.0, 242.0));
    // the hammer between the bells
    p.setPen(QPen(dark, 12.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(128.0, 44.0), QPointF(128.0, 18.0));
    p.drawLine(QPointF(108.0, 18.0), QPointF(148.0, 18.0));
    // bells: half domes leaning outwards, flat side towards the clock
    for (const double side : {-1.0, 1.0}) {
        // Without save and restore the second bell would add its shift and turn to the first's.
        // Each origin lies about 102 units from the centre, at the outer edge of the body's
        // outline.
        p.save();
        p.translate(128.0 + side * 66.0, 62.0);
        p.rotate(side * 42.0);
        QLinearGradient g(0.0, -46.0, 0.0, 0.0);
        g.setColorAt(0.0, QColor(255, 214, 90));
        g.setColorAt(1.0, QColor(205, 140, 20));
        p.setPen(QPen(dark, 7.0));
        p.setBrush(g);
        p.drawChord(QRectF(-48.0, -46.0, 96.0, 92.0), 0, 180 * 16);
        p.restore();
    }
    // body
    QRadialGradient body(centre - QPointF(30.0, 30.0), 130.0);
    body.setColorAt(0.0, QColor(240, 100, 75));
    body.setColorAt(1.0, QColor(175, 40, 25));
    p.setPen(QPen(dark, 8.0));
    p.setBrush(body);
    p.drawEllipse(centre, 98.0, 98.0);
    // face
    p.setPen(QPen(QColor(120, 110, 100), detailed ? 3.0 : 0.0));
    p.setBrush(QColor(255, 250, 238));
    // At small sizes the pen has width 0, which Qt still draws, one pixel wide at any scale.
    p.drawEllipse(centre, 78.0, 78.0);
    if (detailed) {
        for (int i = 0; i < 12; ++i) {
            // Angles run clockwise from twelve, and y grows downwards, hence the minus before the
            // cosine: i = 3 gives 90° and the direction 1, 0.
            const double a = i * std::numbers::pi / 6.0;
            const bool quarter = i % 3 == 0;
            const double inner = quarter ? 58.0 : 64.0;
            const QPointF dir(std::sin(a), -std::cos(a));
            p.setPen(QPen(QColor(60, 60, 60), quarter ? 8.0 : 5.0, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(centre + dir * inner, centre + dir * 70.0);
        }
    }
    // hands at ten past ten
    const auto hand = [&](double degrees, double length, double width) {
        const double a = degrees * std::numbers::pi / 180.0;
        p.setPen(QPen(QColor(40, 40, 40), width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(centre, centre + QPointF(std::sin(a), -std::cos(a)) * length);
    };
    // The hour hand stands at 10 × 30° + 5° = 305°, the minute hand at 10 × 6° = 60°.
    hand(305.0, 42.0, detailed ? 12.0 : 18.0);
    hand(60.0, 60.0, detailed ? 8.0 : 14.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 40, 30));
    p.drawEllipse(centre, 9.0, 9.0);
    return pm;
}

// Two arrows chasing each other round a circle: here and the server.
QPixmap syncArrows() {
    return small([](QPainter& p) {
        p.setPen(QPen(Mark, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        const QRectF ring(2.5, 2.5, 11.0, 11.0);
        p.drawArc(ring, 30 * 16, 140 * 16);
        p.drawArc(ring, 210 * 16, 140 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(Mark);
        p.drawPolygon(QPolygonF({QPointF(0.5, 6.5), QPointF(5.0, 6.5), QPointF(2.5, 10.0)}));
        p.drawPolygon(QPolygonF({QPointF(15.5, 9.5), QPointF(11.0, 9.5), QPointF(13.5, 6.0)}));
    });
}

// The sizes the program's icon is drawn in.
constexpr int IconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The program's icon, drawn in a size when it is first asked for: a start
// that shows only the tray's icon draws one small picture, not all eight
// (the large ones are filled by the thread pool's threads). Asked for
// another size, it gives the next larger drawn one scaled down, and never
// more than the largest, as an icon of the drawn pictures would.
class AlarmClockEngine final : public QIconEngine {
  public:
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const int want = std::min(size.width(), size.height());
        if (want <= 0) return {};
        int side = IconSizes[std::size(IconSizes) - 1];
        for (const int s : IconSizes) {
            if (s >= want) {
                side = s;
                break;
            }
        }
        auto it = drawn_.find(side);
        if (it == drawn_.end()) it = drawn_.insert(side, alarmClock(side));
        QPixmap pm = *it;
        if (side > want) pm = pm.scaled(want, want, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (mode == QIcon::Normal) return pm;
        // The disabled and selected looks as the style makes them.
        return QIcon(pm).pixmap(pm.size(), mode, state);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side =
            std::min({size.width(), size.height(), IconSizes[std::size(IconSizes) - 1]});
        return {side, side};
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const int s : IconSizes) sizes << QSize(s, s);
        return sizes;
    }
    QIconEngine* clone() const override { return new AlarmClockEngine(*this); }
    QString key() const override { return QStringLiteral("velmora-alarm-clock"); }

  private:
    QHash<int, QPixmap> drawn_;
};

}  // namespace

QPixmap programPicture(int size) {
    return alarmClock(size);
}

QIcon programIcon() {
    return QIcon(new AlarmClockEngine);
}

QPixmap smallPicture(int number) {
    switch (number) {
        case 1:
            return onDate();
        case 2:
            return onWeekday();
        case 3:
            return daily();
        case 4:
            return fromDate();
        case 5:
            return add();
        case 6:
            return change();
        case 7:
            return remove();
        case 8:
            return journal();
        case 20:
            return month();
        case 21:
            return syncArrows();
        default: {
            QPixmap empty(16, 16);
            empty.fill(Qt::transparent);
            return empty;
        }
    }
}

}  // namespace velmora
