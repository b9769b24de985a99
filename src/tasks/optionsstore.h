// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tasks/taskoptions.h"

#include <cstdint>
#include <unordered_map>

namespace velmora {

class SqliteDb;
class TaskStore;

// Every read and write of TBL_OPTIONS, the tasks' own choices (TaskOptions),
// one row a task keyed by the task's ID, beside TBL_TASKS, which is never
// touched here. The table is made on the first task whose options are not
// the default; a file without it reads as every task having the default
// options and is left byte for byte unchanged by every read and by writing
// the default. Writing the default removes a task's row, so "no row" and
// "default" are one state.
//
// The operations taking a SqliteDb work on the caller's connection (inside
// its transaction, if any); the others open their own through the task
// store. All throw AppError with the task store's wording («Не удалось …
// файле задач …»): a table of that name that is not ours fails too.
class OptionsStore {
  public:
    using ById = std::unordered_map<std::int16_t, TaskOptions>;

    explicit OptionsStore(const TaskStore& store);
    OptionsStore(const OptionsStore&) = delete;
    OptionsStore& operator=(const OptionsStore&) = delete;

    // Whether the file has the table (so that a write there goes with the
    // task's row under one lock).
    static bool present(SqliteDb& db);
    // The options of every task that has a row. A value out of range reads
    // as the nearest one in range (a warning above a day as a day); a NULL
    // or zero moment as none.
    ById readAll(SqliteDb& db) const;
    ById readAll() const;
    // The options of one task (the default when it has no row).
    TaskOptions read(std::int16_t id) const;
    // Keeps the task's options; the default removes its row.
    void write(SqliteDb& db, std::int16_t id, const TaskOptions& options) const;
    void write(std::int16_t id, const TaskOptions& options) const;

  private:
    const TaskStore& store_;
};

}  // namespace velmora
