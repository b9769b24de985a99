// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/notify/notifyicondata.h"

#include <QString>

#include <cstdint>

namespace velmora {

// What one notify-icon call asks of the tray, read from the record the way
// the notification area reads it: only the members that cbSize covers, the
// texts up to their zero character.
struct NotifyRequest {
    enum class Kind { Invalid, Add, Modify, Delete, SetVersion };
    Kind kind = Kind::Invalid;
    std::int32_t size = 0;
    std::int32_t hwnd = 0;
    std::int32_t id = 0;
    std::int32_t flags = 0;
    std::int32_t callbackMessage = 0;
    std::int32_t icon = 0;
    QString tip;
    // Balloon members; read only when the size covers them (936 or more).
    bool hasBalloonMembers = false;
    QString info;
    QString infoTitle;
    std::int32_t infoFlags = 0;
    std::int32_t version = 0;

    bool sets(std::int32_t flag) const { return (flags & flag) != 0; }
    // The balloon text with the program's "\r\n" line breaks made plain "\n".
    QString infoLines() const;
};

// Kind Invalid for an unknown request or a size below the first layout.
NotifyRequest decodeNotifyRequest(std::int32_t message, const NotifyIconRecord& data);

}  // namespace velmora
