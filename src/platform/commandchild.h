// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The word expansion of a command line (glibc's wordexp) away from this
// process. wordexp is not safe on a hostile line: its own assertions end the
// process (${#x-}), some quoted defaults crash it (${x:-'$(())'}), a
// pathname pattern over the whole file tree (/*/*/*/*/*/*) makes millions of
// words, and ${VAR=word} sets a variable in the process that expands. So it
// runs only in a child process: the one that will execute the program (the
// program starter), or a short-lived one that only says whether the line can
// be read (commandLineError). There it runs under a limit of time, of memory
// and of words, and whatever goes wrong comes back as an AppError; nothing
// it does reaches this process or its environment.

#include "platform/apperror.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velmora {

struct ExpansionLimits {
    int seconds = 2;                               // the expansion's time (its child's alarm)
    std::int64_t memoryBytes = 512 * 1024 * 1024;  // address space beyond this program's
    std::int64_t maxWords = 100000;                // more words are refused
};

// The limits every expansion runs under.
const ExpansionLimits& expansionLimits();

// What a child started to expand a line (and, for a start, to execute its
// program) reported.
struct ExpansionOutcome {
    std::int64_t pid = 0;  // the child, still to be watched after a start; 0 otherwise
    std::int64_t words = 0;
};

// Expands commandLine in a child under the limits and, when execute is set,
// executes the program of its first word there (detached in a session of its
// own, the signal dispositions and mask at their defaults, no descriptor but
// the standard three, this process's environment as it was before the
// expansion, IFS left out). Waits until the child has executed the program
// or ended. Without execute the child ends after the expansion and is reaped
// here. Errors (AppError), the line refused before any child is made when
// the word rules (commandwords.h) refuse it:
//   93  refused by the word rules, unreadable to wordexp, more words than
//       the limit, an expansion that took too long or ended its child;
//    7  out of memory (wordexp's, or the child's limit);
//    5  no program in the line, a zero character, another failure;
//   53, 75  (execute only) the program file is missing or cannot be executed.
ExpansionOutcome expandInChild(const QString& commandLine, bool execute);

// expandInChild's child alone, on a line in the file-name encoding that the
// word rules have not read (the tests reach wordexp's own failures with it),
// under the limits given.
ExpansionOutcome expandLineInChild(const QByteArray& line, bool execute,
                                   const ExpansionLimits& limits);

// The error a start of commandLine would give for the line itself (the word
// rules, the expansion in a short-lived child), or nothing when it can be
// read; whether the program exists is not asked. For every place that checks
// a program line before it stores it.
std::optional<AppError> commandLineError(const QString& commandLine);

}  // namespace velmora
