// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The command line's calendar sync: --sync-setup, --sync and --sync-off.

#include "app/commandline.h"
#include "app/runcommand.h"

namespace velmora {

class SyncService;
struct SyncResult;
class TaskStore;

// The longest a command line waits for the running program's sync.
inline constexpr int MaxProgramSyncMs = 10 * 60 * 1000;
// Questions in a row a running program may leave unanswered (two seconds
// each) before the command line takes it for hung.
inline constexpr int MaxUnansweredQuestions = 15;

// The running program's answer to the command line's "sync" (the number of
// the sync that will answer it) and "sync-result N" ("wait", or "ok"/"error"
// and the report or the reason in Base64, which keeps it on one line).
QByteArray answerSyncRequest(SyncService& service, const QByteArray& line);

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
// One sync now: by the running program when one runs, else here, waiting
// for its end in a local event loop. Status 0 when it went through (with
// what it did), 1 with the reason when not.
CommandLineResult syncNow(const CommandLineContext& c, const TaskStore& store);
// Forgets the account, what was synced and the keyring's password.
CommandLineResult turnSyncOff(const CommandLineContext& c, const TaskStore& store);

}  // namespace velmora
