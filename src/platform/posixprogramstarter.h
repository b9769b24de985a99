// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/programstarter.h"

#include <QByteArrayList>
#include <QString>
#include <QStringView>

#include <sys/types.h>

#include <map>
#include <memory>
#include <optional>

class QTimer;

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
// $[...], the shell's own parameters ($1, $#, $@, $*, $$), ${VAR=word} and
// ${VAR?word}, and a quote left open
// or another line the rules cannot read. A zero character is refused with
// 5, a lack of memory with 7. A blank line gives no words. Words are bytes
// in the file-name encoding, ready to execute.
QByteArrayList splitCommandLine(QStringView commandLine);

// splitCommandLine's last step alone, on a line its refusals have let
// through (in the file-name encoding, without a zero character): the words
// wordexp makes, or nothing when wordexp refuses the line. A command
// substitution is refused here too, never run by a shell. Throws 7 on a
// lack of memory.
std::optional<QByteArrayList> expandWords(const QByteArray& line);

// Starts the program of a command line detached, in a session of its own,
// with this program's environment (the desktop session's display, D-Bus and
// XDG variables) and without waiting for it. The program is found by its
// path when the name holds a "/", otherwise on PATH. The start waits only
// until the program has been executed and returns its process ID. The
// program stays this process's child: its end is seen through a process
// descriptor (pidfd) in the event loop, or by a poll every second where the
// system has none, and it is reaped there and reported through ended, so it
// is nobody's zombie for longer than that. It needs a QCoreApplication. Errors
// (AppError):
//   53  the program file does not exist (ENOENT, ENOTDIR);
//   75  the file exists but cannot be executed (EACCES, EPERM, a directory);
//    7  out of memory or processes (ENOMEM, EAGAIN);
//   93  a command line the word rules refuse (above): nothing is started;
//    5  no program in the command line, or any other failure of the start.
// The descriptions name the program and give the system's reason.
class PosixProgramStarter final : public ProgramStarter {
  public:
    PosixProgramStarter();
    ~PosixProgramStarter() override;

    std::int64_t start(const QString& commandLine) override;

  private:
    struct Watch;
    void watch(pid_t pid);
    // Reaps the program when it has ended; true when it had.
    bool reap(pid_t pid);
    void forget(pid_t pid);
    void pollUnwatched();

    std::map<pid_t, std::unique_ptr<Watch>> watched_;
    std::unique_ptr<QTimer> poll_;
};

}  // namespace velmora
