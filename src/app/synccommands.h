// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The command line's calendar sync: --sync-setup, --sync and --sync-off.

#include "app/commandline.h"
#include "app/runcommand.h"

namespace velmora {

class TaskStore;

// Sets the folder up to sync with a calendar: refuses an address that is
// neither HTTPS nor plain HTTP to this machine before any request; reads
// the password from the --sync-password-file file (mode 0600 only) or from
// standard input (asked for, without echo, on a terminal); finds the
// calendar (the address itself, or the user's calendar «Velmora», else one
// made with MKCALENDAR); keeps the password in the keyring when no file is
// given, and the account in the task file. Status 1 with the reason when
// any of it fails; nothing is kept then.
CommandLineResult setUpSync(const Command& command, const CommandLineContext& c,
                            const TaskStore& store);
// One sync now, waiting for its end in a local event loop: status 0 when it
// went through (with what it did), 1 with the reason when not.
CommandLineResult syncNow(const CommandLineContext& c, const TaskStore& store);
// Forgets the account, what was synced and the keyring's password.
CommandLineResult turnSyncOff(const CommandLineContext& c, const TaskStore& store);

}  // namespace velmora
