// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/notify/notifyrequest.h"

#include "platform/linebreaks.h"

#include <cstring>

namespace velmora {

// Decodes a record in steps set by its cbSize: below 152 the request stays Invalid, from 152 it
// gets the handles, flags and a short tip, and from 936 also the balloon members.
QString NotifyRequest::infoLines() const {
    return plainLineBreaks(info);
}

NotifyRequest decodeNotifyRequest(std::int32_t message, const NotifyIconRecord& data) {
    NotifyRequest r;
    r.size = getInt32(data, nid::cbSize);
    if (r.size < nid::SizeV1) return r;
    switch (message) {
        case nid::NIM_ADD:
            r.kind = NotifyRequest::Kind::Add;
            break;
        case nid::NIM_MODIFY:
            r.kind = NotifyRequest::Kind::Modify;
            break;
        case nid::NIM_DELETE:
            r.kind = NotifyRequest::Kind::Delete;
            break;
        case nid::NIM_SETVERSION:
            r.kind = NotifyRequest::Kind::SetVersion;
            break;
        default:
            // Kind is still Invalid here, and only size has been filled in.
            return r;
    }
    r.hwnd = getInt32(data, nid::hWnd);
    r.id = getInt32(data, nid::uID);
    r.flags = getInt32(data, nid::uFlags);
    r.callbackMessage = getInt32(data, nid::uCallbackMessage);
    r.icon = getInt32(data, nid::hIcon);
    // The first layout ends with its tip: 24 + 2 * 64 = 152 bytes, so a longer read would pass its
    // end.
    if (r.size < nid::SizeV5) {
        r.tip = getText(data, nid::szTip, nid::szTipLengthV1);
        return r;
    }
    r.tip = getText(data, nid::szTip, nid::szTipLength);
    // Lets the tray tell an empty balloon text, which removes a balloon, from a record that has no
    // balloon members.
    r.hasBalloonMembers = true;
    r.info = getText(data, nid::szInfo, nid::szInfoLength);
    r.version = getInt32(data, nid::uTimeoutOrVersion);
    r.infoTitle = getText(data, nid::szInfoTitle, nid::szInfoTitleLength);
    r.infoFlags = getInt32(data, nid::dwInfoFlags);
    return r;
}

}  // namespace velmora
