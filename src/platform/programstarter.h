// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace velmora {

// How a started program ended: its exit status, or the signal that ended it.
struct ProgramExit {
    bool signaled = false;
    int code = 0;  // the exit status, or the signal's number when signaled

    bool operator==(const ProgramExit&) const = default;
};

// Starts a program from a command line without waiting for it. A start that
// fails throws AppError (53 when the program file is not found).
class ProgramStarter {
  public:
    using EndedFn = std::function<void(std::int64_t pid, ProgramExit exit)>;

    ProgramStarter() = default;
    ProgramStarter(const ProgramStarter&) = delete;
    ProgramStarter& operator=(const ProgramStarter&) = delete;
    virtual ~ProgramStarter() = default;

    // Returns the started program's process ID.
    virtual std::int64_t start(const QString& commandLine) = 0;

    // Called from the event loop, once for each started program, when it
    // has ended (never from inside start).
    EndedFn ended;
};

}  // namespace velmora
