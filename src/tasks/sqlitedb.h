// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/apperror.h"

#include <QString>

struct sqlite3;

namespace velmora {

// A failure of SQLite itself: SQLite's code and its own (English) message,
// both unchanged. The task store says in Russian what failed and in which
// file before it shows one (TaskStore).
class DatabaseError : public AppError {
  public:
    using AppError::AppError;
};

// One SQLite connection, closed by the destructor. A thin layer of our own
// over the C API: nothing is cached, nothing outlives the object.
//
// Errors: every failure throws DatabaseError carrying SQLite's extended result
// code (sqlite3_extended_errcode, so that e.g. SQLITE_READONLY_DBMOVED and
// plain SQLITE_READONLY are told apart; the primary code is the low byte)
// and SQLite's own message (sqlite3_errmsg), both unchanged.
class SqliteDb {
  public:
    // Opens an existing file with the given sqlite3_open_v2 flags. Without
    // SQLITE_OPEN_CREATE a missing file is an error (SQLITE_CANTOPEN). A lock
    // held elsewhere is waited for up to busyTimeoutMs, then SQLITE_BUSY.
    SqliteDb(const QString& path, int flags, int busyTimeoutMs);
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // Runs one statement without parameters and without reading rows.
    void exec(const char* sql);
    // Runs a script of statements without parameters, one after another,
    // up to the first failure.
    void execScript(const char* sql);
    // Whether the file holds a table of this name.
    bool hasTable(const QString& name);
    // Whether that table has a column of this name (false when there is no
    // such table).
    bool hasColumn(const QString& table, const QString& column);

    sqlite3* handle() const { return db_; }
    // The connection's last error.
    DatabaseError lastError() const;

  private:
    sqlite3* db_ = nullptr;
};

// SQLite's message for its result code, said first in Russian: «на диске нет
// места: database or disk is full». A message already in Russian (ours)
// stays as it is, and so does one of a code without a Russian text.
QString sqliteErrorWords(int code, const QString& message);

// One write transaction on a connection: begun (BEGIN IMMEDIATE, so that a
// writer elsewhere is waited for at the start, not at the commit) by the
// constructor, made lasting by commit(), and rolled back by the destructor
// when commit() was not reached (an error left the block). The connection
// outlives the object.
class SqliteTransaction {
  public:
    explicit SqliteTransaction(SqliteDb& db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    // Throws DatabaseError when SQLite cannot commit; the destructor then
    // rolls back what is left.
    void commit();

  private:
    SqliteDb& db_;
    bool open_ = true;
};

// Runs one step of an operation on the file at path. A failure of SQLite keeps
// its number; its description says first, in Russian, what failed (what,
// with %1 for the path) and names the file, then in parentheses what SQLite
// reported, in Russian and in its own words (sqliteErrorWords). Other errors
// pass unchanged.
template <typename F>
decltype(auto) describingFailures(const char* what, const QString& path, F&& step) {
    try {
        return step();
    } catch (const DatabaseError& e) {
        throw AppError(e.number(), QString::fromUtf8(what).arg(path) + QStringLiteral(" (") +
                                       sqliteErrorWords(e.number(), e.description()) +
                                       QLatin1Char(')'));
    }
}

}  // namespace velmora
