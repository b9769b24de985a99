// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linebreaks.h"

#include <gtest/gtest.h>

#include "qtprinters.h"

namespace velmora {
namespace {

// Checks the conversions between line break forms: between "\r\n" and "\n", from any break to one
// chosen character, to a single line with a separator, and the removal of breaks at the end. The
// first pair recognises only its own form, while the others also take a lone "\r" and the Unicode
// line and paragraph separators. Mixed runs of breaks show where a pair counts as one break and
// where two single ones count separately.
TEST(LineBreaks, ProgramAndPlainBreaksConvert) {
    const struct {
        QString program, plain;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("одна строка"), QStringLiteral("одна строка")},
        {QStringLiteral("a\r\nb"), QStringLiteral("a\nb")},
        {QStringLiteral("\r\n\r\nb\r\n"), QStringLiteral("\n\nb\n")},
    };
    // Each row is checked in both directions, so the table holds only texts that survive the round
    // trip unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        EXPECT_EQ(plainLineBreaks(c.program), c.plain);
        EXPECT_EQ(programLineBreaks(c.plain), c.program);
    }
    // Breaks of other forms are not the program's: a lone "\r" stays, and a
    // "\n\r" is a plain break followed by a carriage return.
    EXPECT_EQ(plainLineBreaks(QStringLiteral("a\rb\n\rc")), QStringLiteral("a\rb\n\rc"));
    // Only "\n" is widened to "\r\n"; a lone "\r" gains nothing.
    EXPECT_EQ(programLineBreaks(QStringLiteral("a\rb")), QStringLiteral("a\rb"));
}

TEST(LineBreaks, EachBreakOfAnyFormBecomesOneCharacter) {
    // The blanks in the expected text count the breaks: "\r\n" must be taken as a pair before its
    // characters are looked at singly, or it would leave two blanks.
    const struct {
        QString text, blanks;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("одна строка"), QStringLiteral("одна строка")},
        {QStringLiteral("a\r\nb"), QStringLiteral("a b")},
        {QStringLiteral("a\rb\nc"), QStringLiteral("a b c")},
        // "\n\r" is two breaks, "\r\n" one; "\r\r\n" a lone "\r" and a pair.
        {QStringLiteral("a\n\rb\r\r\nc"), QStringLiteral("a  b  c")},
        {QStringLiteral("a") + QChar::LineSeparator + QStringLiteral("b") +
             QChar::ParagraphSeparator,
         QStringLiteral("a b ")},
        {QStringLiteral("\r\n\r\n"), QStringLiteral("  ")},
        {QStringLiteral("tab\tstays"), QStringLiteral("tab\tstays")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(eachLineBreakAs(c.text, u' '), c.blanks);
    }
    // The replacement may itself be a break, which brings mixed forms down to "\n" alone.
    EXPECT_EQ(eachLineBreakAs(QStringLiteral("a\r\nb\rc"), u'\n'), QStringLiteral("a\nb\nc"));
}

TEST(LineBreaks, OneLineAndNoTrailingBreaks) {
    const QString sep = QString(QChar::LineSeparator), par = QString(QChar::ParagraphSeparator);
    // The separator stands for each break, also at the start and end, so "a\r\n" becomes "a / ".
    // Trimming removes the whole final run in whatever forms it mixes, but keeps leading and inner
    // breaks as well as trailing blanks and tabs. A text made only of breaks ends up empty.
    const struct {
        QString text, oneLine, withoutTrailing;
    } cases[] = {
        {QString(), QString(), QString()},
        {QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("a")},
        {QStringLiteral("a\r\nb\nc\rd") + sep + QStringLiteral("e"),
         QStringLiteral("a / b / c / d / e"),
         QStringLiteral("a\r\nb\nc\rd") + sep + QStringLiteral("e")},
        {QStringLiteral("a\r\n"), QStringLiteral("a / "), QStringLiteral("a")},
        {QStringLiteral("\na\n\r\n\r") + par, QStringLiteral(" / a /  /  /  / "),
         QStringLiteral("\na")},
        {QStringLiteral("\r\n\n"), QStringLiteral(" /  / "), QString()},
        {QStringLiteral("a \t"), QStringLiteral("a \t"), QStringLiteral("a \t")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(asOneLine(c.text, u" / "), c.oneLine);
        EXPECT_EQ(withoutTrailingBreaks(c.text), c.withoutTrailing);
    }
    // Without a second argument the separator is a single blank.
    EXPECT_EQ(asOneLine(QStringLiteral("a\nb")), QStringLiteral("a b"));
}

}  // namespace
}  // namespace velmora
