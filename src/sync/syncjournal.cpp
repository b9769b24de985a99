// SPDX-License-Identifier: GPL-3.0-or-later
#include "sync/syncjournal.h"

namespace velmora {

// Turns one sync's result into journal entries: a conflict entry for each conflicted task in the
// result's order, then at most one for the failure. A sync with neither gives an empty list.
std::vector<JournalEntry> syncJournalEntries(const QString& previousError, const SyncResult& result,
                                             DateTime moment) {
    std::vector<JournalEntry> out;
    for (const SyncResult::Conflict& c : result.conflicted) {
        JournalEntry& e = out.emplace_back();
        e.moment = moment;
        e.taskId = c.id;
        e.origin = FiringOrigin::SyncConflict;
        e.errorText = c.fields;
    }
    if (!result.ok && result.error != previousError) {
        JournalEntry& e = out.emplace_back();
        e.moment = moment;
        // taskId keeps its default, since the failure concerns the whole sync.
        e.origin = FiringOrigin::SyncFailed;
        e.errorText = result.error;
    }
    return out;
}

}  // namespace velmora
