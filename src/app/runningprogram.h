// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the command line asks the running program of its folder, through the
// instance socket, and what it prints of the answers.

#include "app/commandline.h"
#include "app/requestformat.h"
#include "platform/datetime.h"

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace velmora {

// A running program of the same folder, reached through its instance socket.
class RunningProgram {
  public:
    RunningProgram() = default;
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    virtual ~RunningProgram() = default;

    // Whether one runs (or is starting).
    virtual bool running() = 0;
    // Sends one request line and waits up to timeoutMs for its answer line;
    // the answer, or what became of the request.
    virtual InstanceReply ask(const QByteArray& request, int timeoutMs) = 0;
};

// The program's first minute still to check, as its minute gate tells it;
// nothing when it does not answer or answers something else.
std::optional<DateTime> askFirstMinute(RunningProgram& program);
// Hands the add request to the program: the new task's ID printed, or the
// program's refusal or error; a request longer than the socket takes is
// refused before it is sent. Exit status 3 when the program took the request
// but did not answer in time.
CommandLineResult askToAdd(RunningProgram& program, const AddRequest& request);
// Hands the removal to the program: nothing printed, or its refusal or error;
// exit status 3 as for askToAdd.
CommandLineResult askToRemove(RunningProgram& program, std::int16_t id);
CommandLineResult askToChoose(RunningProgram& program, TaskChoice choice, std::int16_t id);

}  // namespace velmora
