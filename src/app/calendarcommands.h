// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The command line's iCalendar commands, --export and --import.

#include "app/commandline.h"
#include "app/runcommand.h"

namespace velmora {

class TaskStore;

// Writes the tasks (all, or the IDs of the command; an unknown ID is an
// error and nothing is written) oldest first to the command's file, replaced
// whole or not at all, or with "-" to standard output. Tasks that cannot be
// written are named on stderr. Throws AppError.
CommandLineResult exportCalendar(const Command& command, const CommandLineContext& c,
                                 const TaskStore& store);

// Reads the command's file and adds its events' tasks: through the running
// program when one runs (in batches its socket takes), else to the file.
// Prints the report: one line an event, then the summary. A file refused as
// a whole changes nothing (status 1). Throws AppError.
CommandLineResult importCalendar(const Command& command, const CommandLineContext& c,
                                 const TaskStore& store);

}  // namespace velmora
