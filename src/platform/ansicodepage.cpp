/*
 * Converts text between UTF-16 and single-byte CP1251 through two tables that iconv fills on first
 * use. One is indexed by byte for decoding; the other holds the upper half sorted by character,
 * which encoding searches by bisection. Both directions share one constant table object and map
 * unit by unit, so the length never changes. If iconv offers no converter, ASCII still works,
 * while upper bytes decode to U+FFFD and other characters encode to '?'.
 */
#include "platform/ansicodepage.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <utility>

namespace velmora {

namespace {

struct CodePage {
    std::array<char16_t, 256> toUnicode{};
    // (unicode, byte) for the upper half, sorted by unicode, for encoding.
    std::array<std::pair<char16_t, std::uint8_t>, 128> fromUnicode{};
    int upperCount = 0;

    CodePage() {
        for (int b = 0; b < 128; ++b) toUnicode[b] = static_cast<char16_t>(b);
        iconv_t cd = iconv_open("UTF-16LE", "CP1251");
        for (int b = 128; b < 256; ++b) {
            toUnicode[b] = u'\uFFFD';
            if (cd == reinterpret_cast<iconv_t>(-1)) continue;
            char in = static_cast<char>(b);
            char out[4] = {};
            char* inp = &in;
            char* outp = out;
            std::size_t inLeft = 1;
            std::size_t outLeft = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // Of the 4 bytes 2 must be left, which means one UTF-16 unit was written. Byte 0xC0
            // gives 0x10 and 0x04, joined low byte first to U+0410. A byte that fails keeps U+FFFD
            // and stays out of the encoding table.
            if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<std::size_t>(-1) &&
                outLeft == 2) {
                const auto lo = static_cast<unsigned char>(out[0]);
                const auto hi = static_cast<unsigned char>(out[1]);
                const auto u = static_cast<char16_t>(lo | (hi << 8));
                toUnicode[b] = u;
                fromUnicode[upperCount++] = {u, static_cast<std::uint8_t>(b)};
            }
        }
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
        std::sort(fromUnicode.begin(), fromUnicode.begin() + upperCount);
    }

    std::uint8_t encode(char16_t c) const {
        if (c < 128) return static_cast<std::uint8_t>(c);
        const auto end = fromUnicode.begin() + upperCount;
        // The pair searched for has byte 0, the lowest, so the search cannot land past an entry
        // for c.
        const auto it =
            std::lower_bound(fromUnicode.begin(), end, std::pair<char16_t, std::uint8_t>{c, 0});
        if (it != end && it->first == c) return it->second;
        return '?';
    }
};

const CodePage& codePage() {
    static const CodePage cp;
    return cp;
}

}  // namespace

QByteArray toAnsi(QStringView text) {
    const CodePage& cp = codePage();
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = static_cast<char>(cp.encode(text[i].unicode()));
    return out;
}

QString fromAnsi(const std::uint8_t* bytes, std::size_t length) {
    const CodePage& cp = codePage();
    QString out(static_cast<qsizetype>(length), Qt::Uninitialized);
    for (std::size_t i = 0; i < length; ++i)
        out[static_cast<qsizetype>(i)] = QChar(cp.toUnicode[bytes[i]]);
    return out;
}

}  // namespace velmora
