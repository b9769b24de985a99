// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/notify/mirrormenu.h"

#include <QActionEvent>

namespace velmora {

// Copies the source menu's actions once, then follows the source through an event filter that
// repeats each later insertion and removal here.
MirrorMenu::MirrorMenu(QMenu& source) : source_(&source) {
    addActions(source.actions());
    source.installEventFilter(this);
}

bool MirrorMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == source_) {
        if (event->type() == QEvent::ActionAdded) {
            auto* e = static_cast<QActionEvent*>(event);
            // before() is null for an action added at the end; insertAction then appends, so both
            // menus keep one order.
            insertAction(e->before(), e->action());
        } else if (event->type() == QEvent::ActionRemoved) {
            removeAction(static_cast<QActionEvent*>(event)->action());
        }
    }
    return QMenu::eventFilter(watched, event);
}

bool exportedOverDBus(QMenu& menu) {
    // A QPlatformMenu is a QObject; its header is one of the platform's.
    const QObject* platformMenu = reinterpret_cast<const QObject*>(menu.platformMenu());
    // A menu without a platform menu gives false.
    return platformMenu && platformMenu->inherits("QDBusPlatformMenu");
}

}  // namespace velmora
