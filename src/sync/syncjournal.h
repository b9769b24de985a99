// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/datetime.h"
#include "sync/caldavsync.h"
#include "tasks/journalentry.h"

#include <QString>

#include <vector>

namespace velmora {

// What the journal notes of one sync that ended at moment: its failure once
// (previousError: the reason the sync before it failed, the account's last
// error, empty after one that went through; the same reason again is not
// noted, so a server that stays away is one entry, not one each five
// minutes, while a failure after a success or for another reason is noted),
// and each task both sides changed, with the fields kept from the server.
std::vector<JournalEntry> syncJournalEntries(const QString& previousError, const SyncResult& result,
                                             DateTime moment);

}  // namespace velmora
