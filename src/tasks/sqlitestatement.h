// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <string_view>

struct sqlite3_stmt;

namespace velmora {

class SqliteDb;

// One prepared statement of a SqliteDb, finalized by the destructor; it must
// not outlive its connection. Parameters are bound by 1-based position; rows
// are read forward only, once. Failures throw the connection's error (see
// SqliteDb).
class SqliteStatement {
  public:
    SqliteStatement(SqliteDb& db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void bind(int position, std::int64_t value);
    // Binds the text as UTF-8; an empty (or null) QString binds the empty
    // text, never NULL.
    void bind(int position, const QString& value);

    // Moves to the next row: true when there is one, false past the last.
    bool step();
    // Steps to the end without reading rows (for statements that change data).
    void run();
    // Makes the statement ready to run again; the bound values stay.
    void reset();

    // The index of the result column with this name (exact, case-insensitive
    // like SQL names), or -1 when there is none. Look names up once per
    // result set, not per row.
    int columnIndex(std::string_view name) const;

    // The current row's value at a column: its storage class
    // (SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL)
    // and the value in the form asked for.
    int columnType(int column) const;
    std::int64_t columnInt64(int column) const;
    double columnDouble(int column) const;
    // The value's bytes as SQLite gives them for text (UTF-8 for a text,
    // the decimal form for a number); valid until the next step.
    std::string_view columnUtf8(int column) const;

  private:
    SqliteDb& db_;
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace velmora
