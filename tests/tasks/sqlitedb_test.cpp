// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/sqlitedb.h"

#include "fakes.h"
#include "tasks/sqlitestatement.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <stdexcept>

namespace velmora {
namespace {

using testing::TempDatabase;

// Checks how a transaction object treats its writes, and below that how SQLite errors are put into
// words. Each test gets a temporary database of its own and opens connections to its file. A
// transaction begins when the object is made and keeps its writes only if commit() is called
// before the object goes; otherwise they are rolled back. Rows are counted through the fixture,
// not through the connection under test.
class SqliteTransactionTest : public ::testing::Test {
  protected:
    SqliteDb open() const { return SqliteDb(db.path(), SQLITE_OPEN_READWRITE, 1000); }
    long long rows() const { return db.queryInt(QStringLiteral("SELECT count(*) FROM TBL_TASKS")); }
    static void insertOne(SqliteDb& c) {
        c.exec(
            "INSERT INTO TBL_TASKS (ID, TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) "
            "VALUES (1, 2, '', '09:00', 0, 0, 0, 'a', '')");
    }

    TempDatabase db;
};

TEST_F(SqliteTransactionTest, CommittedWritesStay) {
    SqliteDb c = open();
    {
        SqliteTransaction t(c);
        insertOne(c);
        t.commit();
    }
    EXPECT_EQ(rows(), 1);
    // SQLite reports autocommit as on only while no transaction is open on the connection.
    EXPECT_TRUE(sqlite3_get_autocommit(c.handle())) << "the transaction is over after commit";
}

TEST_F(SqliteTransactionTest, AnErrorLeavingTheBlockRollsBackAndTheConnectionGoesOn) {
    SqliteDb c = open();
    // The exception destroys the transaction object on its way out, before the checks below run,
    // and that does the rollback. The connection was made outside the block and survives.
    EXPECT_THROW(
        {
            SqliteTransaction t(c);
            insertOne(c);
            throw std::runtime_error("a later step failed");
        },
        std::runtime_error);
    // Still the same connection: a transaction left open would hide the row
    // from the next writer and make this BEGIN fail.
    EXPECT_TRUE(sqlite3_get_autocommit(c.handle()));
    EXPECT_EQ(rows(), 0);
    // Beginning again on the same connection fails if the first transaction is still open, because
    // SQLite does not nest BEGIN.
    SqliteTransaction again(c);
    insertOne(c);
    again.commit();
    EXPECT_EQ(rows(), 1);
}

TEST_F(SqliteTransactionTest, TakesTheWriteLockAtItsStart) {
    SqliteDb c = open();
    SqliteTransaction t(c);
    SqliteDb other(db.path(), SQLITE_OPEN_READWRITE, 0);
    // The first transaction has written nothing yet, and still the second cannot even begin. With
    // a plain BEGIN, which takes no lock until it is needed, both would start and the conflict
    // would come only at a later write.
    EXPECT_THROW(SqliteTransaction second(other), DatabaseError);
}

// What SQLite reports, said first in Russian, its own words kept after.
TEST(SqliteErrorWords, SayInRussianWhatHappenedThenSqlitesWords) {
    // The code picks the Russian words by its low byte: SQLITE_READONLY_DBMOVED is 1032, which is
    // 8 + 4 × 256, and 8 is SQLITE_READONLY. SQLITE_ERROR is too general for that, so the message
    // decides: "no such table" gets Russian words, a syntax error is left as it is.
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
