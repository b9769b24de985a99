// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/notify/notifyicondata.h"

#include <cstdint>
#include <functional>

class QIcon;
class QMenu;
class QString;

namespace velmora {

class KeptNotifications;

// The notification area as the tray class speaks to it: the notify-icon call
// with its binary record, the version-information functions and the two
// window functions around the tray menu. The real one drives a
// QSystemTrayIcon; tests record every call and its bytes.
//
// Windows that receive callbacks and icons that the record names by handle
// are registered here first.
class NotificationArea {
  public:
    // A window's mouse-down event: button (1 left, 2 right, 4 middle),
    // shift state, X and Y in twips.
    using MouseDownSink =
        std::function<void(std::int16_t button, std::int16_t shift, float x, float y)>;

    NotificationArea() = default;
    NotificationArea(const NotificationArea&) = delete;
    NotificationArea& operator=(const NotificationArea&) = delete;
    virtual ~NotificationArea() = default;

    // Nonzero when the request was carried out.
    virtual std::int32_t Shell_NotifyIconW(std::int32_t message, const NotifyIconRecord& data) = 0;

    // The version resource of a module: its size (0 when there is none),
    // the block itself, and a pointer into the block for a sub-block ("\" is
    // the VS_FIXEDFILEINFO). VerQueryValueA gives 1 on success.
    virtual std::int32_t GetFileVersionInfoSizeA(const char* fileName, std::int32_t* handle) = 0;
    virtual std::int32_t GetFileVersionInfoA(const char* fileName, std::int32_t handle,
                                             std::int32_t length, std::uint8_t* data) = 0;
    virtual std::int32_t VerQueryValueA(const std::uint8_t* block, const char* subBlock,
                                        const std::uint8_t** buffer, std::uint32_t* length) = 0;

    virtual std::int32_t SetForegroundWindow(std::int32_t hwnd) = 0;
    virtual std::int32_t PostMessageA(std::int32_t hwnd, std::int32_t message, std::int32_t wParam,
                                      std::int32_t lParam) = 0;

    // A new window handle whose callbacks arrive as mouse-down events at sink.
    virtual std::int32_t registerWindow(MouseDownSink sink) = 0;
    virtual void unregisterWindow(std::int32_t hwnd) = 0;
    // A new icon handle for a picture.
    virtual std::int32_t registerIcon(const QIcon& icon) = 0;
    // The menu of the window's icons for trays that draw an icon's menu
    // themselves (D-Bus hosts); its items run their own actions there. Trays
    // that leave the menu to the program ignore it. The menu must outlive
    // the window's registration or be unset with nullptr.
    virtual void exportMenu(std::int32_t /*hwnd*/, QMenu* /*menu*/) {}

    // Where the desktop offers a balloon's snooze action: the lines of a
    // balloon of the window's icons whose snooze the user chose arrive at
    // sink, from the event loop. An empty sink unsets it.
    using SnoozeSink = std::function<void(const QString& lines, int minutes)>;
    virtual void snoozeTo(std::int32_t /*hwnd*/, SnoozeSink /*sink*/) {}

    // Where the desktop offers «Готово» on a balloon whose reminders come
    // back until marked done, and where a click on the program's own balloon
    // window of such a balloon marks them done: that balloon's lines arrive
    // at sink, from the event loop (window: the click on our own window). An
    // empty sink unsets it.
    using DoneSink = std::function<void(const QString& lines, bool window)>;
    virtual void doneTo(std::int32_t /*hwnd*/, DoneSink /*sink*/) {}

    // Where a click on a balloon of the window's icons that opens the
    // journal (NIIF_OPENS_JOURNAL) goes, from the event loop, in place of
    // the balloon click; on the desktop's notification and on the program's
    // own balloon window alike. An empty sink unsets it: the click then
    // comes back as any balloon's does.
    using JournalSink = std::function<void()>;
    virtual void journalTo(std::int32_t /*hwnd*/, JournalSink /*sink*/) {}

    // Where the balloons left in the desktop's list are kept across
    // restarts, so that their click and snooze still reach the program's
    // icon; nullptr unsets it. Areas without such a list ignore it.
    virtual void keepNotificationsIn(KeptNotifications* /*kept*/) {}
};

}  // namespace velmora
