// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick of the start-up figures: the barest Qt tray program, an icon
// and a menu of three items, nothing else. bench/desktop_figures.py starts it
// beside the real program and compares the start to the docked icon and the
// resident memory.
#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QPixmap picture(32, 32);
    picture.fill(Qt::darkCyan);
    QMenu menu;
    menu.addAction(QStringLiteral("Открыть"));
    menu.addAction(QStringLiteral("Информация"));
    QObject::connect(menu.addAction(QStringLiteral("Выход")), &QAction::triggered, &app,
                     &QApplication::quit);
    QSystemTrayIcon icon{QIcon(picture)};
    icon.setContextMenu(&menu);
    icon.setToolTip(QStringLiteral("Velmora"));
    icon.show();
    return app.exec();
}
