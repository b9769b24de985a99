/*
 * Writes and reads numbers and UTF-16 texts at byte offsets of the raw record, low byte first
 * whatever the machine's own order. The offsets are not checked here, so the caller must keep the
 * whole field inside the record.
 */
#include "platform/notifyicondata.h"

namespace velmora {

void putInt32(NotifyIconRecord& record, int offset, std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) record[offset + i] = static_cast<std::uint8_t>(u >> (8 * i));
}

std::int32_t getInt32(const NotifyIconRecord& record, int offset) {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= std::uint32_t{record[offset + i]} << (8 * i);
    return static_cast<std::int32_t>(u);
}

void putText(NotifyIconRecord& record, int offset, int fieldLength, QStringView text,
             int maxChars) {
    qsizetype n = text.size() < maxChars ? text.size() : maxChars;
    // A cut between the two halves of a surrogate pair drops the first half too.
    if (n > 0 && n < text.size() && text[n - 1].isHighSurrogate() && text[n].isLowSurrogate()) --n;
    for (int i = 0; i < fieldLength; ++i) {
        // "ab" in a field of 5 becomes a, b, zero, blank, blank. The zero fits only while n is
        // below fieldLength.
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
        // The blanks after the zero are never read; a field without a zero is read to its full
        // length.
        if (unit == 0) break;
        text += QChar(unit);
    }
    return text;
}

}  // namespace velmora
