// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/commandoutput.h"
#include "app/taskrequests.h"
#include "platform/datetime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>

namespace velmora {

class Clock;
class clsTask;

// What the command line printed and the exit status: 0 done, 1 an error
// (a refused task, an unknown ID, a database error, a running program that
// cannot be reached: nothing was changed), 2 bad usage, 3 the outcome is
// unknown (the running program took the request but did not answer in time).
struct CommandLineResult {
    int exitCode = 0;
    QString out;
    QString err;
};

// What the arguments ask for. Run: no arguments of ours, start the tray program.
struct Command {
    enum class Kind { Run, Help, Version, List, Next, History, Add, Remove };
    Kind kind = Kind::Run;
    int count = 10;       // Next (History: 20)
    std::int16_t id = 0;  // Remove
    AddRequest add;       // Add
};

// Parses the arguments after the program's name. Bad usage gives the result
// to print (exit status 2) instead. Arguments that start with one of the
// window toolkit's own options (-session, -platform, -display, ...) are left
// to it: Run.
std::variant<Command, CommandLineResult> parseCommandLine(const QStringList& arguments);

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

// The program's own calculation.
NextRunFunction programNextRun();
// The system zone's shownTwiceUntil (platform/clockgaps.h) now.
std::optional<DateTime> zoneShownTwiceUntilNow();

struct CommandLineContext {
    QString folder;  // the folder of tasks.mdb
    const Clock& clock;
    RunningProgram& program;
    NextRunFunction nextRun = programNextRun();
    // Where the clock shows times again after the zone put it back, until
    // when; what the command line knows of a running program that does not
    // tell its first minute still to check.
    std::function<std::optional<DateTime>()> shownTwiceUntil = zoneShownTwiceUntilNow;
};

// Runs a command other than Run. List and Next read the file, and count the
// next runs from the first minute still to check: the running program's,
// asked through its socket, else the next minute; for a running program that
// does not tell, the end of the hour shown twice (that the zone's rules know)
// while the clock shows it again, with a warning. Add and Remove go to the
// running program when there is one, else to the file.
// Lines of List: ID, the list's three column texts, the next run
// ("dd.MM.yyyy HH:mm" or "Больше не запустится"), separated by tabs. Lines of
// Next: the time, the ID and the message, separated by tabs. History prints
// the journal's newest count entries, oldest first (historyText). Line breaks and
// tabs inside texts are printed as blanks, so that each task is one line.
CommandLineResult runCommand(const Command& command, const CommandLineContext& context);

}  // namespace velmora
