// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QStringView>

#include <optional>

namespace velmora {

// The words of a command line as a POSIX shell makes them, without running
// one (glibc's wordexp with WRDE_NOCMD):
//   - blanks (space, tab) separate words; blanks at both ends are dropped;
//   - single quotes keep everything literal; double quotes keep blanks and
//     expand variables; a backslash takes the next character literally
//     ("\"" inside double quotes is a quote, as in the shell);
//   - ~ and ~user at the start of a word become home folders;
//   - $VAR, ${VAR} and ${VAR:-word} expand from the environment, an unset
//     variable to nothing; outside quotes their value splits at blanks, tab
//     and line break whatever IFS the environment holds, as a shell that
//     starts resets IFS;
//   - *, ? and [...] match file names as in a terminal; a pattern that
//     matches nothing stays as written.
// Refused with the error 93, naming what the shell alone would understand
// and suggesting sh -c '...': | ; & < > ( ) { } or a line break outside
// quotes, command substitution $(...) or `...`, arithmetic $((...)) and
// $[...], the shell's own parameters ($1, $#, $@, $*, $$), ${VAR=word},
// ${VAR?word} and ${#VAR-word} (also within single quotes inside
// ${VAR:-word}, which wordexp expands), and a quote left open
// or another line the rules cannot read. A zero character is refused with
// 5, a lack of memory with 7. A blank line gives no words. Words are bytes
// in the file-name encoding, ready to execute.
//
// This expands the line in the calling process: the program itself never
// calls it, but expands a line only in a child (commandchild.h), as wordexp
// is not safe on a hostile line. The tests and the fuzz target call it.
QByteArrayList splitCommandLine(QStringView commandLine);

// splitCommandLine's checks before the expansion, none of which runs
// wordexp: blanks and line breaks at the ends dropped, a zero character
// refused (5), then every refusal of the word rules (93). The line in the
// file-name encoding, for expandWords.
QByteArray checkedCommandLine(QStringView commandLine);

// splitCommandLine's last step alone, on a line its refusals have let
// through (in the file-name encoding, without a zero character): the words
// wordexp makes, or nothing when wordexp refuses the line. A command
// substitution is refused here too, never run by a shell. Throws 7 on a
// lack of memory.
std::optional<QByteArrayList> expandWords(const QByteArray& line);

}  // namespace velmora
