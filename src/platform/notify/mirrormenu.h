// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMenu>
#include <QPointer>

namespace velmora {

// A menu that holds the same actions as its source, in the same order, and
// follows it as actions are added or removed: a host that draws the menu
// shows the source's items, and choosing one triggers the source's action.
class MirrorMenu final : public QMenu {
  public:
    explicit MirrorMenu(QMenu& source);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<QMenu> source_;
};

// Whether the menu, given to a tray icon, went over D-Bus: Qt exports a tray
// icon's menu only where the icon itself went that way, and there gives the
// menu a D-Bus platform menu. An XEmbed icon keeps the menu for its own
// right-click, which would show it twice.
bool exportedOverDBus(QMenu& menu);

}  // namespace velmora
