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
    EXPECT_TRUE(sqlite3_get_autocommit(c.handle())) << "the transaction is over after commit";
}

TEST_F(SqliteTransactionTest, AnErrorLeavingTheBlockRollsBackAndTheConnectionGoesOn) {
    SqliteDb c = open();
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
    SqliteTransaction again(c);
    insertOne(c);
    again.commit();
    EXPECT_EQ(rows(), 1);
}

TEST_F(SqliteTransactionTest, TakesTheWriteLockAtItsStart) {
    SqliteDb c = open();
    SqliteTransaction t(c);
    SqliteDb other(db.path(), SQLITE_OPEN_READWRITE, 0);
    EXPECT_THROW(SqliteTransaction second(other), DatabaseError);
}

}  // namespace
}  // namespace velmora
