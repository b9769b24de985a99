// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The record's numbers in the tray toolkit's terms, and back.

#include <QSystemTrayIcon>

#include <cstdint>
#include <vector>

namespace velmora {

// The balloon's icon of the record's infoFlags (the low two bits).
QSystemTrayIcon::MessageIcon balloonIcon(std::int32_t infoFlags);

// The mouse-down event the host window's toolkit makes of a callback
// message (513, 516 and 519 are the button-down messages): button 1, 2 or
// 4, or 0 for any other message.
std::int16_t buttonOf(std::int32_t callbackMessage);

// The messages the notification area sends for one activation of the icon.
std::vector<std::int32_t> callbackMessages(QSystemTrayIcon::ActivationReason reason);

}  // namespace velmora
