// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string_view>

namespace velmora {

class Clock;
class SqliteDb;
class clsTask;
struct TasksPlace;

// A row's message and program for a listing: UTF-8, the bytes of the texts
// the TEXT_ and RUNA_ readers would return (invalid UTF-8 made replacement
// characters, a number its text); valid during the row's call only.
struct TaskRowTexts {
    std::string_view text;
    std::string_view runa;
};

// For the user's data folder (TasksPlace::userData): makes the folder, then
// an empty task file (the table of the program's schema) when no file is
// there; an existing one, even empty or foreign, is never touched. The file
// is made under a temporary name and linked into place, so a program started
// at the same moment never sees half a file. Nothing for a program folder,
// whose file the program never makes. Throws AppError naming the folder or
// the file.
void prepareTasksPlace(const TasksPlace& place);

// The database file "tasks.mdb" of a directory.
QString tasksFilePath(const QString& directory);

// Every read and write of TBL_TASKS in "tasks.mdb" of one directory, with
// the tasks' repeat rules in TBL_RULES (rulestore.h): a task's row and its
// rule are read, written and inserted together. Each operation opens its own
// connection (read-write, never creating a missing file, waiting up to
// BusyTimeoutMs for a lock held elsewhere), binds every value as a parameter
// and closes everything before it returns. Each write is one statement, or
// one transaction where a rule is involved, so it is atomic: a failed write
// changes nothing.
//
// open, readAll, insert, remove and update throw AppError: for a failure
// of SQLite its code, and a description that says in Russian what failed and
// names the file, then SQLite's own message in parentheses («Не удалось
// открыть файл задач /…/tasks.mdb (unable to open database file)»); or 6, 13,
// 94 for a row value that does not convert.
class TaskStore {
  public:
    static constexpr int BusyTimeoutMs = 3000;

    TaskStore(QString directory, const Clock& clock);
    TaskStore(const TaskStore&) = delete;
    TaskStore& operator=(const TaskStore&) = delete;

    // The full path of the database file.
    QString databasePath() const;
    const Clock& clock() const { return clock_; }

    // Opens a connection to the database file, for the stores of the other
    // tables of the file.
    SqliteDb open() const;

    // Reads the undeleted rows, ID descending. For each row newTask() hands
    // out the task to fill, whose fields are then set through its writers in
    // the order ID, TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_,
    // then its options (OptionsStore; the default without a row).
    // Integer columns convert to 16 bits: out of range 6, a text that is no
    // number or a blob 13; NULL is 94 in every column. On a failure the task
    // being filled keeps the fields set before it. Then each task's repeat
    // rule, through setRule, when the file has rules.
    void readAll(const std::function<clsTask&()>& newTask) const;
    // The same rows for a listing, one at a time into the one task given:
    // before each call of row the task holds the row as readAll would fill a
    // fresh one (ID, the settings, its options or the default, its rule or
    // none), except its message and program, which stay empty and are given
    // as bytes. Nothing is kept of a row after its call. The first exception
    // row throws ends the calls; it is thrown once the remaining rows are
    // read, unless reading them fails, which is then what is thrown (as
    // readAll would have failed before anything was listed).
    void readEach(clsTask& task,
                  const std::function<void(clsTask&, const TaskRowTexts&)>& row) const;
    // Inserts one row with the task's eight settings, read through its
    // readers, and its repeat rule under the new ID; ID is left to the
    // database and DELT_ to its default. Refused
    // with 6 (nothing written) once ID 32767 has been handed out, as counted
    // by the table's AUTOINCREMENT counter or seen in its rows. Options that
    // are not the default are kept under the new ID too. Returns the new ID.
    std::int16_t insert(clsTask& task) const;
    // The same on the caller's connection, inside its transaction when one
    // is open (an import adds all its tasks or none).
    std::int16_t insert(SqliteDb& db, clsTask& task) const;
    // Marks the undeleted row with this ID deleted; false when there is none
    // (nothing changed).
    bool remove(std::int16_t id) const;
    // Writes the task's eight settings, read through its readers, to the row
    // whose ID equals the task's ID, and keeps its repeat rule for that ID
    // (or removes the one it had), and its options; no matching row changes
    // nothing.
    void update(clsTask& task) const;

  private:
    void readRows(SqliteDb& db, const std::function<clsTask&()>& newTask) const;
    template <typename F>
    void withRule(SqliteDb& db, clsTask& task, F&& write) const;

    QString directory_;
    const Clock& clock_;
};

}  // namespace velmora
