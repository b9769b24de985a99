// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/notify/traymessages.h"

#include "platform/notify/notifyicondata.h"

namespace velmora {

QSystemTrayIcon::MessageIcon balloonIcon(std::int32_t infoFlags) {
    // The mask drops the higher flag bits, such as NIIF_NOSOUND: 0x12 leaves 2, a warning.
    switch (infoFlags & 3) {
        case nid::NIIF_INFO:
            return QSystemTrayIcon::Information;
        case nid::NIIF_WARNING:
            return QSystemTrayIcon::Warning;
        case nid::NIIF_ERROR:
            return QSystemTrayIcon::Critical;
        default:
            return QSystemTrayIcon::NoIcon;
    }
}

// The button-up and double-click messages give 0, so of the pair that callbackMessages returns for
// a click only the first makes a mouse-down event.
std::int16_t buttonOf(std::int32_t callbackMessage) {
    switch (callbackMessage) {
        case wm::WM_LBUTTONDOWN:
            return 1;
        case wm::WM_RBUTTONDOWN:
            return 2;
        case wm::WM_MBUTTONDOWN:
            return 4;
        default:
            return 0;
    }
}

// Down stands before up in each pair. A double click gives its own message alone, and an unlisted
// reason gives an empty list, so nothing is sent for it.
std::vector<std::int32_t> callbackMessages(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
        case QSystemTrayIcon::Context:
            return {wm::WM_RBUTTONDOWN, wm::WM_RBUTTONUP};
        case QSystemTrayIcon::Trigger:
            return {wm::WM_LBUTTONDOWN, wm::WM_LBUTTONUP};
        case QSystemTrayIcon::DoubleClick:
            return {wm::WM_LBUTTONDBLCLK};
        case QSystemTrayIcon::MiddleClick:
            return {wm::WM_MBUTTONDOWN, wm::WM_MBUTTONUP};
        default:
            return {};
    }
}

}  // namespace velmora
