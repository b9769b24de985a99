// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <array>

class QLabel;

namespace velmora {

// The balloon of an XEmbed tray icon: one window for the program's life,
// shown again for every balloon with the new title and text.
//
// Qt's own QSystemTrayIcon::showMessage makes a new balloon window every
// time, each with a fresh palette and fresh icons; the style's pixmap cache
// names its entries after them, so a program that shows a balloon a minute
// for months grows without end. This window keeps one palette and one set of
// pictures, so the cache sees the same names again and memory stays flat.
class BalloonWindow final : public QWidget {
    Q_OBJECT
  public:
    BalloonWindow();

    // Shows the balloon by the icon's rectangle (or at the top right of the
    // screen when the rectangle is empty) for msecs, replacing what it showed;
    // msecs 0 or less: until it is clicked (or replaced, or hidden).
    void showBalloon(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon,
                     const QRect& iconRect, int msecs);
    // Hides a balloon still shown.
    void hideBalloon();

  signals:
    // The user clicked the balloon (it hides itself first).
    void clicked();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void placeBy(const QRect& iconRect);

    QLabel* picture_;
    QLabel* title_;
    QLabel* text_;
    QTimer hideTimer_;
    std::array<QPixmap, 4> pictures_;  // by QSystemTrayIcon::MessageIcon
};

}  // namespace velmora
