// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linebreaks.h"

#include <algorithm>

namespace velmora {

namespace {

// Turns line breaks from one form into another, either by plain replacement or by a scan that
// takes "\r\n" as one break. This test sees a single character, so the scan itself has to
// recognise the pair.
bool isLineBreak(QChar c) {
    return c == u'\r' || c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

}  // namespace

QString plainLineBreaks(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QString programLineBreaks(QString text) {
    // Expects bare "\n" breaks: a "\r\n" already in the text would come out as "\r\r\n".
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

QString eachLineBreakAs(const QString& text, QChar with) {
    return eachLineBreakAs(text, QStringView(&with, 1));
}

QString asOneLine(const QString& text, QStringView separator) {
    return eachLineBreakAs(text, separator);
}

QString withoutTrailingBreaks(QString text) {
    qsizetype end = text.size();
    while (end > 0 && isLineBreak(text[end - 1])) --end;
    text.truncate(end);
    return text;
}

QString eachLineBreakAs(const QString& text, QStringView with) {
    if (std::none_of(text.cbegin(), text.cend(), isLineBreak)) return text;
    QString out;
    // Room for a text of nothing but breaks: 10 characters with a two-character replacement
    // reserve 20.
    out.reserve(text.size() + text.size() * (with.size() - 1));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!isLineBreak(c)) {
            out += c;
            continue;
        }
        // Skips the "\n" of a pair, so "a\r\nb" gets one replacement, not two.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        out += with;
    }
    return out;
}

}  // namespace velmora
