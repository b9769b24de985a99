// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace velmora {

class SqliteDb;
class clsTask;

// The repeat rules of the tasks of one "tasks.mdb", in a table of their own,
// TBL_RULES (ID, RULE_, EXDATE_), keyed by the task's ID; TBL_TASKS is never
// touched here. The table is made by the first write of a rule; a file
// without it has no rules and is left unchanged by every read and by the
// writes of tasks without a rule. The task store calls these inside its own
// operations (TaskStore), which name the file in their errors; they throw
// DatabaseError.
namespace rulestore {

// Whether the file has the table.
bool present(SqliteDb& db);
// Hands each rule row to the task with its ID (taskOf gives nullptr for an
// ID no task read has, whose row is skipped). RULE_ and EXDATE_ are read as
// texts; a value that is no rule (a number, NULL, an empty text) stays a
// rule that cannot be read, so that its task never fires.
void readAll(SqliteDb& db, const std::function<clsTask*(std::int64_t id)>& taskOf);
// The same rows as texts, as readAll hands them to setRule: each row with an
// integer ID, its rule and its exception dates, in the table's order.
void readEach(SqliteDb& db, const std::function<void(std::int64_t id, const QString& rule,
                                                     const QString& exceptionDates)>& row);
// Keeps the task's rule (read through its readers) for the ID: made or
// replaced for a rule, removed for none (nothing at all when the table is
// not there).
void write(SqliteDb& db, std::int64_t id, clsTask& task);

}  // namespace rulestore

}  // namespace velmora
