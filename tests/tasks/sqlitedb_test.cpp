// SPDX-License-Identifier: GPL-3.0-or-later
// What SQLite reports, said first in Russian, its own words kept after.
#include "tasks/sqlitedb.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace velmora {
namespace {

TEST(SqliteErrorWords, SayInRussianWhatHappenedThenSqlitesWords) {
    const struct {
        int code;
        const char* message;
        const char* said;
    } rows[] = {
        {SQLITE_FULL, "database or disk is full", "на диске нет места: database or disk is full"},
        {SQLITE_READONLY, "attempt to write a readonly database",
         "файл только для чтения: attempt to write a readonly database"},
        // The extended code of a read-only file: its primary code counts.
        {SQLITE_READONLY_DBMOVED, "attempt to write a readonly database",
         "файл только для чтения: attempt to write a readonly database"},
        {SQLITE_BUSY, "database is locked", "файл занят другой программой: database is locked"},
        {SQLITE_NOTADB, "file is not a database",
         "это не файл базы данных: file is not a database"},
        {SQLITE_CORRUPT, "database disk image is malformed",
         "файл повреждён: database disk image is malformed"},
        {SQLITE_IOERR_WRITE, "disk I/O error", "ошибка чтения или записи диска: disk I/O error"},
        {SQLITE_ERROR, "no such table: TBL_TASKS",
         "в файле нет таблицы или столбца, нужных Velmora: no such table: TBL_TASKS"},
        // A message of ours is Russian already; one without a Russian text stays.
        {SQLITE_CANTOPEN, "путь длиной 5000 байт длиннее 4096",
         "путь длиной 5000 байт длиннее 4096"},
        {SQLITE_ERROR, "near \"x\": syntax error", "near \"x\": syntax error"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.message);
        EXPECT_EQ(sqliteErrorWords(r.code, QString::fromUtf8(r.message)).toStdString(), r.said);
    }
}

}  // namespace
}  // namespace velmora
