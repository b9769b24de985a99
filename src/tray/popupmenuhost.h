// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QVariant>

class QMenu;

namespace velmora {

// A window's pop-up menu operation: shows a menu and returns when it has
// closed. Flags, X, Y (twips) and the default item are optional; an invalid
// QVariant is a missing one. With X and Y missing the menu opens at the
// mouse pointer.
class PopupMenuHost {
  public:
    PopupMenuHost() = default;
    PopupMenuHost(const PopupMenuHost&) = delete;
    PopupMenuHost& operator=(const PopupMenuHost&) = delete;
    virtual ~PopupMenuHost() = default;

    virtual void PopupMenu(QMenu& menu, const QVariant& flags, const QVariant& x, const QVariant& y,
                           const QVariant& defaultMenu) = 0;
};

}  // namespace velmora
