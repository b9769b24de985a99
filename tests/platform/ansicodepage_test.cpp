/*
 * Checks the conversion between QString and single-byte ANSI text: Cyrillic, signs and line breaks
 * survive both directions at one byte a character, and each character the code page lacks becomes
 * a question mark.
 */
#include "platform/ansicodepage.h"

#include <gtest/gtest.h>

#include "qtprinters.h"

namespace velmora {
namespace {

TEST(AnsiCodePageTest, RoundTripsCyrillicAndMarksWhatItCannotHold) {
    const QString text = QStringLiteral("Привет, ЁЖ ё №€ – \r\n");
    const QByteArray b = toAnsi(text);
    ASSERT_EQ(b.size(), text.size());
    EXPECT_EQ(static_cast<unsigned char>(b[0]), 0xCF);  // П
    EXPECT_EQ(fromAnsi(reinterpret_cast<const std::uint8_t*>(b.constData()),
                       static_cast<std::size_t>(b.size())),
              text);
    EXPECT_EQ(toAnsi(QStringLiteral("a中ü")), QByteArray("a??"));
}

}  // namespace
}  // namespace velmora
