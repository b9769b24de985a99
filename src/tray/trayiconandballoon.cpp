// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray/trayiconandballoon.h"

#include "platform/apperror.h"
#include "platform/littleendian.h"
#include "platform/notify/notificationarea.h"
#include "platform/notify/shellversion.h"
#include "platform/numbers.h"
#include "platform/twips.h"
#include "tray/popupmenuhost.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace velmora {

namespace {

// The callback message: the notification area sends its callbacks under the
// number of the right-button-down message, which the host window's toolkit
// reports as a mouse-down event.
constexpr std::int32_t CallbackMessage = wm::WM_RBUTTONDOWN;

}  // namespace

TrayIconAndBalloon::TrayIconAndBalloon(NotificationArea& area,
                                       std::function<float()> twipsPerPixelX)
    : area_(area), twipsPerPixelX_(std::move(twipsPerPixelX)) {}

bool TrayIconAndBalloon::IsShellVersion(std::int32_t minVersion) {
    std::int32_t handle = 0;
    const std::int32_t size = area_.GetFileVersionInfoSizeA(ShellModule, &handle);
    if (size <= 0) return false;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size), 0);
    area_.GetFileVersionInfoA(ShellModule, 0, size, buffer.data());
    const std::uint8_t* info = nullptr;
    std::uint32_t length = 0;
    if (area_.VerQueryValueA(buffer.data(), "\\", &info, &length) != 1) return false;
    // The high word of dwFileVersionMS, a signed 16-bit value.
    const std::uint16_t word = getLe16(info + 10);
    const auto major = static_cast<std::int16_t>(word);
    return major >= minVersion;
}

void TrayIconAndBalloon::InitDataSize() {
    if (IsShellVersion(6))
        dataSize_ = nid::SizeV6;
    else if (IsShellVersion(5))
        dataSize_ = nid::SizeV5;
    else
        dataSize_ = nid::SizeV1;
}

void TrayIconAndBalloon::putTip() {
    // 63 characters and the zero fill the 64 characters of the first layout.
    putText(trayData_, nid::szTip, nid::szTipLength, toolTip_, 63);
}

void TrayIconAndBalloon::Add() {
    if (dataSize_ == 0) InitDataSize();
    putInt32(trayData_, nid::uID, hwnd_);
    putInt32(trayData_, nid::hWnd, hwnd_);
    putInt32(trayData_, nid::hIcon, icon_);
    putTip();
    putInt32(trayData_, nid::uFlags, nid::NIF_MESSAGE | nid::NIF_ICON | nid::NIF_TIP);
    putInt32(trayData_, nid::uCallbackMessage, CallbackMessage);
    putInt32(trayData_, nid::cbSize, dataSize_);
    putInt32(trayData_, nid::uTimeoutOrVersion, nid::NOTIFYICON_VERSION);
    area_.Shell_NotifyIconW(nid::NIM_ADD, trayData_);
    // Asked whatever the size and whatever the first call returned.
    area_.Shell_NotifyIconW(nid::NIM_SETVERSION, trayData_);
}

void TrayIconAndBalloon::Modify() {
    putInt32(trayData_, nid::hIcon, icon_);
    putTip();
    putInt32(trayData_, nid::uFlags, nid::NIF_ICON | nid::NIF_TIP);
    putInt32(trayData_, nid::cbSize, nid::SizeV6);
    area_.Shell_NotifyIconW(nid::NIM_MODIFY, trayData_);
}

void TrayIconAndBalloon::DisplayBalloon(QString sTitle, QString sText, std::int32_t InfoFlags) {
    if (dataSize_ == 0) InitDataSize();
    putInt32(trayData_, nid::cbSize, dataSize_);
    putInt32(trayData_, nid::hWnd, hwnd_);
    putInt32(trayData_, nid::uID, hwnd_);
    putInt32(trayData_, nid::uFlags, nid::NIF_INFO);
    putInt32(trayData_, nid::dwInfoFlags, InfoFlags);
    putText(trayData_, nid::szInfoTitle, nid::szInfoTitleLength, sTitle, 63);
    // The uTimeout member keeps the 3 of Add: below the notification area's
    // minimum, so a balloon stays for that minimum.
    putText(trayData_, nid::szInfo, nid::szInfoLength, sText, 255);
    area_.Shell_NotifyIconW(nid::NIM_MODIFY, trayData_);
}

void TrayIconAndBalloon::Delete() {
    // The icon is the one the last Add or DisplayBalloon named.
    putInt32(trayData_, nid::cbSize, nid::SizeV6);
    area_.Shell_NotifyIconW(nid::NIM_DELETE, trayData_);
}

void TrayIconAndBalloon::CallEvent(float& X, float& Y) {
    if (Y != 0.0f) return;
    const float t = twipsPerPixelFrom(twipsPerPixelX_);
    // X is the message number in pixels; its low byte in twips keeps the
    // offset from 512 (mouse messages) or 1024 (notifications).
    const std::int32_t n = roundHalfEvenOrOverflow<std::int32_t>(static_cast<double>(X)) & 255;
    const double q = static_cast<double>(n) / static_cast<double>(t);
    std::int16_t MouseButton = roundHalfEvenOrOverflow<std::int16_t>(q);
    if (OnIcon) OnIcon(MouseButton);
}

void TrayIconAndBalloon::CallPopupMenu(PopupMenuHost& Window, QMenu& PopMenu, const QVariant& Flags,
                                       const QVariant& X, const QVariant& Y,
                                       const QVariant& DefMenu) {
    // Without the window in front, the menu would not close when the user
    // clicks elsewhere; the empty message afterwards lets it go cleanly.
    area_.SetForegroundWindow(hwnd_);
    Window.PopupMenu(PopMenu, Flags, X, Y, DefMenu);
    area_.PostMessageA(hwnd_, wm::WM_NULL, 0, 0);
}

}  // namespace velmora
