// The single-byte code page of the notification record: one byte per UTF-16
// unit, and every byte the code page defines survives decoding and encoding.
#include "fuzzclock.h"
#include "platform/ansicodepage.h"

#include <cstddef>
#include <cstdint>

using namespace velmora;

// Takes the input through the code page both ways: first as UTF-16 text, encoded and checked unit
// by unit, then as raw bytes, decoded and encoded again. The length checks come first, so index i
// means the same character on both sides.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = fuzz::utf16Text(data, size);
    const QByteArray encoded = toAnsi(text);
    if (encoded.size() != text.size()) fuzz::broken("not one byte per unit");
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(encoded[i]);
        // '?' also stands in for a unit that has no byte, so it need not decode to the unit it
        // came from.
        if (b != '?' && fromAnsi(&b, 1) != text.mid(i, 1))
            fuzz::broken("a byte decodes to another unit");
    }

    const QString decoded = fromAnsi(data, size);
    if (static_cast<std::size_t>(decoded.size()) != size) fuzz::broken("not one unit per byte");
    const QByteArray back = toAnsi(decoded);
    for (std::size_t i = 0; i < size; ++i) {
        // U+FFFD in the decoded text is what marks a byte as undefined.
        const bool defined = decoded[static_cast<qsizetype>(i)] != QChar::ReplacementCharacter;
        if (defined && static_cast<std::uint8_t>(back[static_cast<qsizetype>(i)]) != data[i])
            fuzz::broken("a defined byte does not survive");
        if (!defined && back[static_cast<qsizetype>(i)] != '?')
            fuzz::broken("an undefined byte does not become '?'");
    }
    return 0;
}
