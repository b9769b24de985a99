// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/commandwords.h"

#include "platform/apperror.h"
#include "platform/commandrefusal.h"

#include <QFile>

#include <wordexp.h>

#include <cstdlib>
#include <utility>

namespace velmora {

namespace {

bool isBlankOrBreak(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

}  // namespace

QByteArrayList splitCommandLine(QStringView commandLine) {
    const QByteArray line = checkedCommandLine(commandLine);
    if (auto words = expandWords(line)) return *std::move(words);
    throw unreadableCommandLine(QFile::decodeName(line));
}

QByteArray checkedCommandLine(QStringView commandLine) {
    // Blanks and line breaks at the ends are no part of the line (one typed
    // or pasted with a line break at its end still runs).
    QStringView line = commandLine;
    while (!line.isEmpty() && isBlankOrBreak(line.front())) line = line.mid(1);
    while (!line.isEmpty() && isBlankOrBreak(line.back())) line.chop(1);
    if (line.contains(QChar(u'\0'))) {
        throw AppError(errnum::InvalidCall,
                       QStringLiteral("Командная строка содержит нулевой символ: «") +
                           line.toString() + QStringLiteral("»"));
    }
    // Whatever the reading of the line refuses is refused before wordexp runs:
    // wordexp misreads some of it and crashes on some (${X?}, $(())), also
    // behind a construct it would have refused first, such as $().
    if (std::optional<AppError> refusal = shellSyntaxRefusal(line)) throw *std::move(refusal);
    return QFile::encodeName(line.toString());
}

std::optional<QByteArrayList> expandWords(const QByteArray& line) {
    // A shell that starts sets IFS to blank, tab and line break whatever the
    // environment says; wordexp reads the environment's, so one there (which
    // shells do not export) is dropped. Pathname expansion stays: a user
    // writes ~/logs/*.log as in a terminal.
    if (std::getenv("IFS") != nullptr) ::unsetenv("IFS");

    wordexp_t we{};
    // WRDE_NOCMD: a command substitution is refused instead of run by a shell.
    const int rc = ::wordexp(line.constData(), &we, WRDE_NOCMD);
    if (rc == 0) {
        QByteArrayList words;
        words.reserve(static_cast<qsizetype>(we.we_wordc));
        for (std::size_t i = 0; i < we.we_wordc; ++i) words.push_back(QByteArray(we.we_wordv[i]));
        ::wordfree(&we);
        return words;
    }
    // After WRDE_NOSPACE the words so far are allocated; after the others not.
    if (rc == WRDE_NOSPACE) {
        ::wordfree(&we);
        throw AppError(errnum::OutOfMemory,
                       QStringLiteral("Недостаточно памяти для разбора командной строки «") +
                           QFile::decodeName(line) + QStringLiteral("»"));
    }
    return std::nullopt;
}

}  // namespace velmora
