// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/programstarter.h"

#include <QString>

#include <sys/types.h>

#include <map>
#include <memory>

class QTimer;

namespace velmora {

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
//   93  a command line the word rules refuse (commandwords.h), or one whose
//       expansion fails or overruns its limits in the child (commandchild.h,
//       where the line is expanded, never in this process): nothing is
//       started;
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
