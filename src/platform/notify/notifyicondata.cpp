// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/notify/notifyicondata.h"

#include "platform/littleendian.h"

namespace velmora {

// Stores and loads the record's members at byte offsets, converting between host values and
// little-endian bytes. Callers must pass offsets and lengths that keep the whole member inside the
// record.
void putInt32(NotifyIconRecord& record, int offset, std::int32_t value) {
    putLe32(record.data() + offset, static_cast<std::uint32_t>(value));
}

std::int32_t getInt32(const NotifyIconRecord& record, int offset) {
    return static_cast<std::int32_t>(getLe32(record.data() + offset));
}

void putText(NotifyIconRecord& record, int offset, int fieldLength, QStringView text,
             int maxChars) {
    qsizetype n = text.size() < maxChars ? text.size() : maxChars;
    // With maxChars 127, a pair at units 126 and 127 lowers n to 126.
    if (n > 0 && n < text.size() && text[n - 1].isHighSurrogate() && text[n].isLowSurrogate()) --n;
    for (int i = 0; i < fieldLength; ++i) {
        // "abc" in a field of 8 becomes abc, one zero, four blanks.
        const char16_t unit = i < n ? text[i].unicode() : (i == n ? u'\0' : u' ');
        putLe16(record.data() + offset + 2 * i, unit);
    }
}

QString getText(const NotifyIconRecord& record, int offset, int fieldLength) {
    QString text;
    for (int i = 0; i < fieldLength; ++i) {
        // Without a zero, the whole field is the text.
        const char16_t unit = getLe16(record.data() + offset + 2 * i);
        if (unit == 0) break;
        text += QChar(unit);
    }
    return text;
}

}  // namespace velmora
