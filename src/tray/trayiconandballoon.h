// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/notify/notifyicondata.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>

class QMenu;

namespace velmora {

class NotificationArea;
class PopupMenuHost;

// The program's one icon in the notification area: adds it with its tooltip,
// shows balloons from it, removes it, decodes the notification area's
// callbacks (as the host window's mouse-down positions in twips) into a small
// event number, and shows a pop-up menu for it.
//
// It speaks to the notification area only through one record kept for the
// object's whole life; each operation overwrites only its own members, so
// what an earlier one wrote travels again with later ones. No result of the
// notification area is looked at. Creating or destroying the object does
// nothing in the notification area.
class TrayIconAndBalloon {
  public:
    // twipsPerPixelX: the screen's horizontal twips per pixel, read at each
    // callback.
    TrayIconAndBalloon(NotificationArea& area, std::function<float()> twipsPerPixelX);
    TrayIconAndBalloon(const TrayIconAndBalloon&) = delete;
    TrayIconAndBalloon& operator=(const TrayIconAndBalloon&) = delete;

    std::int32_t hwnd() const { return hwnd_; }
    void hwnd(std::int32_t NewValue) { hwnd_ = NewValue; }
    std::int32_t Icon() const { return icon_; }
    void Icon(std::int32_t NewValue) { icon_ = NewValue; }
    const QString& ToolTipText() const { return toolTip_; }
    void ToolTipText(const QString& NewValue) { toolTip_ = NewValue; }

    void Add();
    void Modify();
    // An empty sText removes a balloon still shown.
    void DisplayBalloon(QString sTitle, QString sText, std::int32_t InfoFlags);
    void Delete();
    // Decodes a callback and raises OnIcon. Y other than 0 is no callback.
    // Throws the overflow error (6) for a position beyond the integer range.
    void CallEvent(float& X, float& Y);
    void CallPopupMenu(PopupMenuHost& Window, QMenu& PopMenu, const QVariant& Flags = {},
                       const QVariant& X = {}, const QVariant& Y = {},
                       const QVariant& DefMenu = {});

    // Raised by CallEvent only; the handlers run before it returns.
    std::function<void(std::int16_t& MouseButton)> OnIcon;

    // The record as it stands (what the last call passed).
    const NotifyIconRecord& record() const { return trayData_; }

  private:
    void InitDataSize();
    bool IsShellVersion(std::int32_t minVersion);
    void putTip();

    NotificationArea& area_;
    std::function<float()> twipsPerPixelX_;
    std::int32_t hwnd_ = 0;
    std::int32_t icon_ = 0;
    QString toolTip_;
    std::int32_t dataSize_ = 0;
    NotifyIconRecord trayData_{};
};

}  // namespace velmora
