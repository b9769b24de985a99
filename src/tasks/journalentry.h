// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/datetime.h"
#include "platform/programstarter.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velmora {

// Which check fired a task. The numbers are stored in the journal.
enum class FiringOrigin : std::int16_t {
    Minute = 0,      // the minute check
    Startup = 1,     // the start-up check
    CatchUp = 2,     // a once-only task of a minute the clock skipped
    Snoozed = 3,     // a snoozed reminder that came back
    Warning = 4,     // a warning ahead of a task's firing (no program started)
    Returned = 5,    // a reminder that comes back until it is marked done
    MarkedDone = 6,  // the user marked the reminder done (the moment is then)
    // Notes of the calendar sync, which show nothing and start nothing: their
    // text is errorText, lines stay empty.
    SyncFailed = 7,    // a sync failed (task 0); errorText: the reason
    SyncConflict = 8,  // both sides changed the task; errorText: the fields kept from the server
};

// What became of a task's program. The numbers are stored in the journal.
enum class ProgramResult : std::int16_t {
    None = 0,     // the task has no program
    Started = 1,  // started; pid holds its process ID
    Refused = 2,  // the command line was refused (93): nothing started
    Failed = 3,   // the start failed (a missing program, no access, ...)
    Held = 4,     // a program from the calendar server, not allowed here: not started
};

// One firing of a task as the journal keeps it.
struct JournalEntry {
    DateTime moment;  // the local date and time of the check
    std::int16_t taskId = 0;
    // The lines it put into the balloon, "\r\n" between them: the message
    // or the hokku's three lines; empty for a task that only starts a program.
    QString lines;
    FiringOrigin origin = FiringOrigin::Minute;
    QString commandLine;  // empty when the task has no program (Held: the held one)
    ProgramResult result = ProgramResult::None;
    std::int64_t pid = 0;
    // For Refused and Failed: the error box's number and description; for
    // the sync's notes their text.
    std::int32_t errorNumber = 0;
    QString errorText;
    // How the started program ended, once Velmora has seen it end.
    std::optional<ProgramExit> exit;

    bool operator==(const JournalEntry&) const = default;
};

}  // namespace velmora
