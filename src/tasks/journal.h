// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tasks/journalentry.h"
#include "tasks/journalstore.h"

#include <cstdint>
#include <vector>

namespace velmora {

class MessageBoxes;

// Writes the journal for the running program without ever stopping what
// asked: a write that fails (a lock held elsewhere, a full disk, a read-only
// file) keeps its entries and program ends for the next write, up to the
// store's cap, and is reported in the error box once; no further box comes
// until a write has succeeded again. Nothing here throws.
class Journal {
  public:
    Journal(JournalStore& store, MessageBoxes& boxes);
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // The entries of one check, written after it.
    void write(const std::vector<JournalEntry>& entries);
    // A started program has ended: noted on its entry.
    void programEnded(std::int64_t pid, ProgramExit exit);

    const JournalStore& store() const { return store_; }

  private:
    void flush();

    JournalStore& store_;
    MessageBoxes& boxes_;
    std::vector<JournalEntry> pending_;
    std::vector<JournalStore::ProgramEnd> pendingEnds_;
    bool failing_ = false;
};

}  // namespace velmora
