#pragma once

#include "platform/programstarter.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace velmora {

// Splits a command line into the program and its arguments, without a shell:
// blanks (space, tab, line breaks) separate arguments; double quotes group
// blanks into one argument ("" is an empty argument; a quote left open runs
// to the end); a backslash before a double quote gives the quote itself,
// every other backslash stays as it is. Nothing is expanded: "$HOME", "*",
// "~" and ";" are plain characters. A blank line gives no words.
QStringList splitCommandLine(QStringView commandLine);

// Starts the program of a command line detached, in a session of its own,
// with this program's environment (the desktop session's display, D-Bus and
// XDG variables) and without waiting for it. The program is found by its
// path when the name holds a "/", otherwise on PATH. The start waits only
// until the program has been executed, reaps the helper process, and leaves
// no zombie behind. Errors (AppError):
//   53  the program file does not exist (ENOENT, ENOTDIR);
//   75  the file exists but cannot be executed (EACCES, EPERM, a directory);
//    7  out of memory or processes (ENOMEM, EAGAIN);
//    5  no program in the command line, or any other failure of the start.
// The descriptions name the program and give the system's reason.
class PosixProgramStarter final : public ProgramStarter {
  public:
    void start(const QString& commandLine) override;
};

}  // namespace velmora
