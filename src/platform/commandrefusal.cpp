// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/commandrefusal.h"

#include <vector>

namespace velmora {

namespace {

// The first thing in a command line that the word rules refuse, read with the
// shell's quoting: what only a shell understands outside quotes, a command
// substitution outside single quotes, the shell's own parameters, ${VAR=...}
// (which would set a variable in this program), ${VAR?...} and arithmetic
// $((...)) or $[...] (which glibc's wordexp crashes on: ${X?}, $(()), $[]),
// or what is left open at the end.
struct Refusal {
    enum Kind {
        None,
        ShellCharacter,
        CommandSubstitution,
        SpecialParameter,
        Assignment,
        ErrorIfUnset,
        LengthWithWord,
        Arithmetic,
        OpenQuote,
        OpenExpansion,
        TrailingBackslash,
    };
    Kind kind = None;
    QString what;  // the character or expansion, as written
};

bool isNameStart(QChar c) {
    return c == u'_' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isNameChar(QChar c) {
    return isNameStart(c) || (c >= u'0' && c <= u'9');
}

bool isSpecialParameter(QChar c) {
    return (c >= u'0' && c <= u'9') || c == u'#' || c == u'@' || c == u'*' || c == u'$';
}

Refusal findRefusal(QStringView line) {
    // What the characters are inside of: the line itself (an empty stack),
    // double quotes, or the word of ${VAR:-word}.
    enum class Inside { Double, Brace };
    std::vector<Inside> stack;
    const qsizetype n = line.size();
    auto at = [&](qsizetype i) { return i < n ? line[i] : QChar(); };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = line[i];
        const bool unquoted = stack.empty() || stack.back() == Inside::Brace;
        const bool inDouble = !stack.empty() && stack.back() == Inside::Double;
        if (c == u'\\') {
            if (i + 1 >= n) return {Refusal::TrailingBackslash, QStringLiteral("\\")};
            ++i;
        } else if (c == u'\'' && stack.empty()) {
            // Inside ${VAR:-word} wordexp expands within single quotes too
            // (${x:-'$(())'} crashes it, ${x:-'${Y=v}'} assigns): there a
            // single quote is read through, and what it holds is refused as
            // if it stood bare.
            const qsizetype end = line.indexOf(u'\'', i + 1);
            if (end < 0) return {Refusal::OpenQuote, QStringLiteral("'")};
            i = end;
        } else if (c == u'"') {
            if (inDouble)
                stack.pop_back();
            else if (unquoted)
                stack.push_back(Inside::Double);
        } else if (c == u'`') {
            return {Refusal::CommandSubstitution, QStringLiteral("`")};
        } else if (c == u'$' && at(i + 1) == u'(') {
            if (at(i + 2) == u'(') return {Refusal::Arithmetic, QStringLiteral("$((")};
            return {Refusal::CommandSubstitution, QStringLiteral("$(")};
        } else if (c == u'$' && at(i + 1) == u'[') {
            return {Refusal::Arithmetic, QStringLiteral("$[")};
        } else if (c == u'$' && at(i + 1) == u'{') {
            qsizetype j = i + 2;
            const bool length = at(j) == u'#' && isNameChar(at(j + 1));  // ${#VAR}
            if (length) ++j;
            if (isSpecialParameter(at(j)))
                return {Refusal::SpecialParameter, line.mid(i, j + 1 - i).toString()};
            while (j < n && isNameChar(line[j])) ++j;
            // The length of a variable takes nothing after its name (wordexp
            // asserts on ${#x-}).
            if (length && at(j) != u'}')
                return {Refusal::LengthWithWord, line.mid(i, j + 1 - i).toString()};
            const qsizetype op = at(j) == u':' ? j + 1 : j;
            if (at(op) == u'=') return {Refusal::Assignment, line.mid(i, op + 1 - i).toString()};
            if (at(op) == u'?') return {Refusal::ErrorIfUnset, line.mid(i, op + 1 - i).toString()};
            stack.push_back(Inside::Brace);
            i = j - 1;
        } else if (c == u'$' && isSpecialParameter(at(i + 1))) {
            return {Refusal::SpecialParameter, line.mid(i, 2).toString()};
        } else if (c == u'}' && !stack.empty() && stack.back() == Inside::Brace) {
            stack.pop_back();
        } else if (stack.empty() && QStringView(u"|;&<>(){}\n").contains(c)) {
            return {Refusal::ShellCharacter, QString(c)};
        }
    }
    if (stack.empty()) return {};
    if (stack.back() == Inside::Double) return {Refusal::OpenQuote, QStringLiteral("\"")};
    return {Refusal::OpenExpansion, QStringLiteral("${")};
}

// The line as one argument of sh -c, in single quotes.
QString asShellCommand(QStringView line) {
    QString quoted = line.toString();
    // Nothing can be escaped within single quotes, so each one closes the quoting, adds an escaped
    // quote and opens it again: echo 'a' becomes sh -c 'echo '\''a'\'''.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return QStringLiteral("sh -c '") + quoted + QStringLiteral("'");
}

AppError refusedLine(QStringView line, const Refusal& found) {
    const QString shown = QStringLiteral("«") + line.toString() + QStringLiteral("»");
    const QString what = QStringLiteral("«") + found.what + QStringLiteral("»");
    const QString shellOnly =
        QStringLiteral(". Программа запускается без оболочки; для синтаксиса оболочки напишите ") +
        asShellCommand(line);
    QString text;
    switch (found.kind) {
        case Refusal::ShellCharacter:
            text = (found.what == QStringLiteral("\n") ? QStringLiteral("Перевод строки")
                                                       : QStringLiteral("Знак ") + what) +
                   QStringLiteral(" в командной строке ") + shown +
                   QStringLiteral(" понимает только оболочка") + shellOnly;
            break;
        case Refusal::CommandSubstitution:
            text = QStringLiteral("Подстановку команды ") + what +
                   QStringLiteral(" в командной строке ") + shown +
                   QStringLiteral(" выполняет только оболочка") + shellOnly;
            break;
        case Refusal::Arithmetic:
            text = QStringLiteral("Арифметическую подстановку ") + what +
                   QStringLiteral(" в командной строке ") + shown +
                   QStringLiteral(" выполняет только оболочка") + shellOnly;
            break;
        case Refusal::SpecialParameter:
            text = QStringLiteral("Параметр оболочки ") + what +
                   QStringLiteral(" в командной строке ") + shown +
                   QStringLiteral(" есть только в оболочке") + shellOnly;
            break;
        case Refusal::Assignment:
        case Refusal::ErrorIfUnset:
        case Refusal::LengthWithWord:
            text = QStringLiteral("Подстановку «") + found.what +
                   QStringLiteral("…}» в командной строке ") + shown +
                   QStringLiteral(" выполняет только оболочка") + shellOnly;
            break;
        case Refusal::OpenQuote:
            text = QStringLiteral("В командной строке ") + shown +
                   QStringLiteral(" не закрыта кавычка ") + what;
            break;
        case Refusal::OpenExpansion:
            text = QStringLiteral("В командной строке ") + shown +
                   QStringLiteral(" не закрыта подстановка ") + what;
            break;
        case Refusal::TrailingBackslash:
            text = QStringLiteral("Командная строка ") + shown +
                   QStringLiteral(" кончается обратной косой чертой «\\»");
            break;
        case Refusal::None:
            text = QStringLiteral("Командную строку ") + shown +
                   QStringLiteral(" не удаётся разобрать по правилам оболочки");
            break;
    }
    return {errnum::RefusedCommandLine, text};
}

}  // namespace

std::optional<AppError> shellSyntaxRefusal(QStringView line) {
    const Refusal found = findRefusal(line);
    if (found.kind == Refusal::None) return std::nullopt;
    return refusedLine(line, found);
}

AppError unreadableCommandLine(QStringView line) {
    return refusedLine(line, Refusal{});
}

}  // namespace velmora
