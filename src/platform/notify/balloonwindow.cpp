// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/notify/balloonwindow.h"

#include "platform/qt/popups.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStyle>

namespace velmora {

namespace {

// On Wayland a tooltip window becomes a pop-up of whichever window of ours
// has the focus, and goes with it (or is not shown at all when none has):
// there the balloon is a small window of its own that takes no focus, which
// compositors such as sway float above the others.
Qt::WindowFlags balloonFlags() {
    if (popupsStandAlone()) return Qt::ToolTip | Qt::WindowStaysOnTopHint;
    return Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
           Qt::WindowDoesNotAcceptFocus;
}

// A screen reader announces a notification when it becomes visible: the
// window is one for it (its name the title, its description the text).
class BalloonAccessible final : public QAccessibleWidget {
  public:
    explicit BalloonAccessible(QWidget* balloon)
        : QAccessibleWidget(balloon, QAccessible::Notification) {}
};

QAccessibleInterface* balloonAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String(BalloonWindow::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new BalloonAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

BalloonWindow::BalloonWindow() : QWidget(nullptr, balloonFlags()) {
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(balloonAccessible);
        return true;
    }();
    (void)accessibleInstalled;
    setObjectName(QStringLiteral("velmoraBalloon"));
    setWindowTitle(QStringLiteral("Velmora"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Set once: a palette made anew for every balloon would give the style's
    // caches new names every time.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xff, 0xff, 0xe1));
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    pictures_[QSystemTrayIcon::Information] =
        style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(side, side);
    pictures_[QSystemTrayIcon::Warning] =
        style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(side, side);
    pictures_[QSystemTrayIcon::Critical] =
        style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this).pixmap(side, side);

    picture_ = new QLabel(this);
    title_ = new QLabel(this);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    title_->setTextFormat(Qt::PlainText);
    text_ = new QLabel(this);
    text_->setTextFormat(Qt::PlainText);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 6, 10, 8);
    grid->setHorizontalSpacing(6);
    grid->addWidget(picture_, 0, 0, Qt::AlignTop);
    grid->addWidget(title_, 0, 1);
    grid->addWidget(text_, 1, 1);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    hideTimer_.setSingleShot(true);
    connect(&hideTimer_, &QTimer::timeout, this, &BalloonWindow::hideBalloon);
}

void BalloonWindow::showBalloon(const QString& title, const QString& text,
                                QSystemTrayIcon::MessageIcon icon, const QRect& iconRect,
                                int msecs) {
    const auto kind = static_cast<std::size_t>(icon);
    const QPixmap& picture = kind < pictures_.size() ? pictures_[kind] : pictures_[0];
    picture_->setPixmap(picture);
    picture_->setVisible(!picture.isNull());
    title_->setText(title);
    title_->setVisible(!title.isEmpty());
    text_->setText(text);
    setAccessibleName(title);
    setAccessibleDescription(text);
    adjustSize();
    placeBy(iconRect);
    show();
    raise();
    // A screen reader reads a notification when it is told that it shows. Qt
    // tells that of a window's controls, not of the window itself; and a new
    // balloon in a window already shown is news as well.
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
    if (msecs > 0)
        hideTimer_.start(msecs);
    else
        hideTimer_.stop();
}

void BalloonWindow::hideBalloon() {
    hideTimer_.stop();
    hide();
}

void BalloonWindow::placeBy(const QRect& iconRect) {
    QScreen* screen = iconRect.isValid() ? QGuiApplication::screenAt(iconRect.center()) : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const QRect icon = iconRect.isValid() ? iconRect : QRect(area.topRight(), QSize(1, 1));
    // Below an icon in the upper half of the screen, above one in the lower
    // half; its right edge at the icon's, kept on the screen.
    int x = icon.right() - width() + 1;
    int y = icon.center().y() < area.center().y() ? icon.bottom() + 1 : icon.top() - height();
    x = std::clamp(x, area.left(), std::max(area.left(), area.right() - width() + 1));
    y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() - height() + 1));
    move(x, y);
}

void BalloonWindow::mousePressEvent(QMouseEvent*) {
    hideBalloon();
    emit clicked();
}

void BalloonWindow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter p(this);
    p.setPen(QColor(0x76, 0x76, 0x76));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace velmora
