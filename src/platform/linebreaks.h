// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

namespace velmora {

// The program's own texts (a task's message, the error box, a balloon) break
// their lines with "\r\n", as the stored tasks do; the window toolkit's
// controls and the desktop's notification service break them with "\n".

inline constexpr QLatin1String ProgramLineBreak{"\r\n"};

// The text with every "\r\n" made one "\n"; a lone "\r" or "\n" stays.
QString plainLineBreaks(QString text);
// The text with every "\n" made "\r\n", as a task's message is stored.
QString programLineBreaks(QString text);

// Texts from outside (a database row, a command line) may break their lines
// in any form: "\r\n", a lone "\r" or "\n", U+2028 or U+2029. Each such
// break made one character, with: "\n" for the lines of a tooltip, a blank
// for a text shown on one line. A text without a break comes back as it
// is, without a copy.
QString eachLineBreakAs(const QString& text, QStringView with);
QString eachLineBreakAs(const QString& text, QChar with);
// A text shown as one line: each line break, in any of those forms, made
// the separator (a blank unless another is given).
QString asOneLine(const QString& text, QStringView separator = u" ");
// The text without the line breaks at its end, in any of those forms.
QString withoutTrailingBreaks(QString text);

}  // namespace velmora
