#include "platform/notify/notifyicondata.h"

#include "platform/littleendian.h"

namespace velmora {

void putInt32(NotifyIconRecord& record, int offset, std::int32_t value) {
    putLe32(record.data() + offset, static_cast<std::uint32_t>(value));
}

std::int32_t getInt32(const NotifyIconRecord& record, int offset) {
    return static_cast<std::int32_t>(getLe32(record.data() + offset));
}

void putText(NotifyIconRecord& record, int offset, int fieldLength, QStringView text,
             int maxChars) {
    qsizetype n = text.size() < maxChars ? text.size() : maxChars;
    if (n > 0 && n < text.size() && text[n - 1].isHighSurrogate() && text[n].isLowSurrogate()) --n;
    for (int i = 0; i < fieldLength; ++i) {
        const char16_t unit = i < n ? text[i].unicode() : (i == n ? u'\0' : u' ');
        record[offset + 2 * i] = static_cast<std::uint8_t>(unit & 0xFF);
        record[offset + 2 * i + 1] = static_cast<std::uint8_t>(unit >> 8);
    }
}

QString getText(const NotifyIconRecord& record, int offset, int fieldLength) {
    QString text;
    for (int i = 0; i < fieldLength; ++i) {
        const auto unit =
            static_cast<char16_t>(record[offset + 2 * i] | (record[offset + 2 * i + 1] << 8));
        if (unit == 0) break;
        text += QChar(unit);
    }
    return text;
}

}  // namespace velmora
