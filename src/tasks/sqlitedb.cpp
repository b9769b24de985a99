// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/sqlitedb.h"

#include "platform/apperror.h"
#include "tasks/sqlitestatement.h"

#include <QFile>

#include <sqlite3.h>

#include <algorithm>

namespace velmora {

// Opens a SQLite connection, runs SQL on it and turns failures into DatabaseError values.
// Statement failures surface through SqliteStatement, while script failures are read here from the
// connection by lastError. A SqliteTransaction borrows the connection, so it must be destroyed
// before the SqliteDb. sqliteErrorWords stands apart from the connection and only puts Russian
// words before a code's message.
SqliteDb::SqliteDb(const QString& path, int flags, int busyTimeoutMs) {
    const QByteArray name = QFile::encodeName(path);
    const int rc = sqlite3_open_v2(name.constData(), &db_, flags, nullptr);
    // SQLite normally hands back a handle even when opening fails; without one, only the code can
    // be put into words. The error is copied before the close because it is read from the handle,
    // and the close is done here because a throwing constructor never reaches the destructor.
    if (rc != SQLITE_OK) {
        if (!db_) throw DatabaseError(rc, QString::fromUtf8(sqlite3_errstr(rc)));
        DatabaseError error = lastError();
        sqlite3_close_v2(db_);
        db_ = nullptr;
        // SQLite's own word for a path longer than its file layer takes is
        // "unable to open database file", which gives no reason.
        const sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
        // With an mxPathname of 512, a name of 512 encoded bytes gets this message, which gives
        // 511 as the limit. Bytes count, not characters, so a Cyrillic letter in UTF-8 takes two.
        if ((rc & 0xff) == SQLITE_CANTOPEN && vfs && name.size() >= vfs->mxPathname)
            error = DatabaseError(
                error.number(),
                QStringLiteral("путь длиной %1 байт длиннее %2, которые допускает SQLite; "
                               "перенесите папку задач ближе к корню")
                    .arg(name.size())
                    .arg(vfs->mxPathname - 1));
        throw error;
    }
    if (sqlite3_busy_timeout(db_, busyTimeoutMs) != SQLITE_OK) {
        const DatabaseError error = lastError();
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw error;
    }
}

SqliteDb::~SqliteDb() {
    sqlite3_close_v2(db_);
}

void SqliteDb::exec(const char* sql) {
    SqliteStatement statement(*this, sql);
    statement.run();
}

void SqliteDb::execScript(const char* sql) {
    // No error text buffer is requested, so there is none to free; the message comes from the
    // connection. Statements completed before the failure stay in effect unless the script or
    // caller has a transaction open.
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw lastError();
}

QString sqliteErrorWords(int code, const QString& message) {
    // One Cyrillic character is enough, as in the constructor's message about a long path, which
    // would otherwise get a second Russian explanation.
    if (std::any_of(message.begin(), message.end(),
                    [](QChar c) { return c.script() == QChar::Script_Cyrillic; }))
        return message;
    QString said;
    // Extended codes keep the primary code in the low byte: SQLITE_READONLY_DBMOVED is 1032, and
    // 1032 & 0xff is 8, SQLITE_READONLY.
    switch (code & 0xff) {
        case SQLITE_ERROR:
            if (message.startsWith(QLatin1String("no such table")) ||
                message.startsWith(QLatin1String("no such column")))
                said = QStringLiteral("в файле нет таблицы или столбца, нужных Velmora");
            break;
        case SQLITE_PERM:
        case SQLITE_AUTH:
            said = QStringLiteral("нет доступа");
            break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            said = QStringLiteral("файл занят другой программой");
            break;
        case SQLITE_NOMEM:
            said = QStringLiteral("недостаточно памяти");
            break;
        case SQLITE_READONLY:
            said = QStringLiteral("файл только для чтения");
            break;
        case SQLITE_IOERR:
            said = QStringLiteral("ошибка чтения или записи диска");
            break;
        case SQLITE_CORRUPT:
            said = QStringLiteral("файл повреждён");
            break;
        case SQLITE_FULL:
            said = QStringLiteral("на диске нет места");
            break;
        case SQLITE_CANTOPEN:
            said = QStringLiteral("файл не открывается");
            break;
        case SQLITE_TOOBIG:
            said = QStringLiteral("значение слишком велико");
            break;
        case SQLITE_CONSTRAINT:
            said = QStringLiteral("запись нарушает правило таблицы");
            break;
        case SQLITE_NOTADB:
            said = QStringLiteral("это не файл базы данных");
            break;
        default:
            break;
    }
    return said.isEmpty() ? message : said + QStringLiteral(": ") + message;
}

SqliteTransaction::SqliteTransaction(SqliteDb& db) : db_(db) {
    // If this throws, the object was never constructed and its destructor does not run, so no
    // rollback is sent for a transaction that never began.
    db_.exec("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction() {
    // A destructor may not throw; a failed rollback leaves the transaction to
    // the connection's close, which rolls it back as well.
    if (open_) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteTransaction::commit() {
    db_.exec("COMMIT");
    // Reached only after COMMIT succeeds; when it throws, open_ stays true and the destructor
    // rolls back.
    open_ = false;
}

DatabaseError SqliteDb::lastError() const {
    // The connection keeps only its latest error, so this must be called before another SQLite
    // call on the same handle.
    return {sqlite3_extended_errcode(db_), QString::fromUtf8(sqlite3_errmsg(db_))};
}

bool SqliteDb::hasTable(const QString& name) {
    SqliteStatement st(*this,
                       "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1");
    st.bind(1, name);
    return st.step() && st.columnInt64(0) > 0;
}

bool SqliteDb::hasColumn(const QString& table, const QString& column) {
    SqliteStatement st(*this, "SELECT count(*) FROM pragma_table_info(?1) WHERE name = ?2");
    st.bind(1, table);
    st.bind(2, column);
    return st.step() && st.columnInt64(0) > 0;
}

}  // namespace velmora
