// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/sqlitestatement.h"

#include "platform/apperror.h"
#include "tasks/sqlitedb.h"

#include <sqlite3.h>

#include <limits>

namespace velmora {

// Prepares one SQL text, binds values to it and steps through its rows, turning SQLite's result
// codes into exceptions. Values are bound before the first step, and column values are read only
// after step has returned true. A failed call takes its error from the connection at once, before
// another call there can replace it.
SqliteStatement::SqliteStatement(SqliteDb& db, std::string_view sql) : db_(db) {
    if (sql.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw DatabaseError(SQLITE_TOOBIG, QString::fromUtf8(sqlite3_errstr(SQLITE_TOOBIG)));
    if (sqlite3_prepare_v2(db.handle(), sql.data(), static_cast<int>(sql.size()), &stmt_,
                           nullptr) != SQLITE_OK)
        throw db_.lastError();
    // Text with nothing but blanks or comments prepares without an error yet gives no statement.
    if (!stmt_) throw DatabaseError(SQLITE_MISUSE, QStringLiteral("empty statement"));
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(stmt_);
}

void SqliteStatement::bind(int position, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, position, value) != SQLITE_OK) throw db_.lastError();
}

void SqliteStatement::bind(int position, const QString& value) {
    // These bytes die on return, so SQLITE_TRANSIENT makes SQLite take its own copy.
    const QByteArray utf8 = value.toUtf8();
    // constData() of an empty array is "" (not null), so the empty text stays a text.
    if (sqlite3_bind_text64(stmt_, position, utf8.constData(),
                            static_cast<sqlite3_uint64>(utf8.size()), SQLITE_TRANSIENT,
                            SQLITE_UTF8) != SQLITE_OK)
        throw db_.lastError();
}

bool SqliteStatement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw db_.lastError();
}

void SqliteStatement::run() {
    while (step()) {
    }
}

void SqliteStatement::reset() {
    // The result code only repeats a failure that step has already thrown.
    sqlite3_reset(stmt_);
}

int SqliteStatement::columnIndex(std::string_view name) const {
    const int n = sqlite3_column_count(stmt_);
    for (int i = 0; i < n; ++i) {
        const char* c = sqlite3_column_name(stmt_, i);
        // Only name.size() characters are compared, so the zero check rejects longer names: for
        // "DATE", the column "DATE_" matches four characters but has '_' next.
        if (c && sqlite3_strnicmp(c, name.data(), static_cast<int>(name.size())) == 0 &&
            c[name.size()] == '\0')
            return i;
    }
    return -1;
}

int SqliteStatement::columnType(int column) const {
    return sqlite3_column_type(stmt_, column);
}

std::int64_t SqliteStatement::columnInt64(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

double SqliteStatement::columnDouble(int column) const {
    return sqlite3_column_double(stmt_, column);
}

std::string_view SqliteStatement::columnUtf8(int column) const {
    // The text comes first: this call may convert a number, and the byte count must be that of the
    // converted text.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    const int n = sqlite3_column_bytes(stmt_, column);
    return p ? std::string_view(p, static_cast<std::size_t>(n)) : std::string_view();
}

}  // namespace velmora
