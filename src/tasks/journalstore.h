// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tasks/journalentry.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace velmora {

// The journal of firings in "tasks.mdb" of one directory: its own table,
// TBL_JOURNAL, made by the first write in an existing file. Reading a file
// without it finds no entries and leaves the file as it is; TBL_TASKS is
// never touched. Each operation opens its own connection (never creating a
// missing file), binds every value and closes everything before it returns.
//
// Failures throw AppError with SQLite's code and a description that says in
// Russian what failed and names the file, SQLite's message in parentheses.
class JournalStore {
  public:
    static constexpr int DefaultCap = 10000;
    // A lock held elsewhere is waited for this long only: the write comes
    // right after a check and must not hold up the next.
    static constexpr int BusyTimeoutMs = 100;

    using ProgramEnd = std::pair<std::int64_t, ProgramExit>;  // pid, how it ended

    // cap: how many entries the journal keeps, the newest.
    explicit JournalStore(QString directory, int cap = DefaultCap);

    QString databasePath() const;
    int cap() const { return cap_; }

    // In one transaction: appends the entries in their order, notes each end
    // on the newest entry of a started program with that process ID whose
    // end is not known yet, and drops the oldest entries beyond the cap. A
    // failed write changes nothing.
    void write(const std::vector<JournalEntry>& entries, const std::vector<ProgramEnd>& ends = {});
    // The newest count entries, oldest first.
    std::vector<JournalEntry> last(int count) const;

  private:
    QString directory_;
    int cap_;
};

}  // namespace velmora
