// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/snoozestore.h"

#include "tasks/sqlitedb.h"
#include "tasks/sqlitestatement.h"
#include "tasks/taskstore.h"

namespace velmora {

namespace {

// Keeps put-off reminders as rows of due time and text in SQLite, and hands them back once their
// time has come. Each operation opens its own connection, so the table is the only state calls
// share. Writers create the table if needed, while readers return an empty list when it is absent.
// Both reading paths turn rows into values through one helper, and due times are stored as whole
// seconds, so they compare and sort as plain integers.
constexpr const char* CreateSql =
    "CREATE TABLE IF NOT EXISTS TBL_SNOOZED (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
    "DUE_ INTEGER NOT NULL, TEXT_ TEXT NOT NULL)";
constexpr const char* InsertSql = "INSERT INTO TBL_SNOOZED (DUE_, TEXT_) VALUES (?1, ?2)";
constexpr const char* SelectSql = "SELECT ID, DUE_, TEXT_ FROM TBL_SNOOZED ORDER BY DUE_, ID";
// Both queries read by readRows must give ID, DUE_, TEXT_ in this order, because it fetches
// columns by position.
constexpr const char* SelectDueSql =
    "SELECT ID, DUE_, TEXT_ FROM TBL_SNOOZED WHERE DUE_ <= ?1 ORDER BY DUE_, ID";
// Matches on the exact text and takes the earliest row. If add has stored the same lines for 600
// and 900, a move changes the 600 row and leaves the 900 one.
constexpr const char* SelectSameSql =
    "SELECT ID, DUE_ FROM TBL_SNOOZED WHERE TEXT_ = ?1 ORDER BY DUE_, ID LIMIT 1";
// The row keeps its ID, so among reminders of one due time a moved one sorts by when it was first
// inserted, not by when it was moved.
constexpr const char* MoveSql = "UPDATE TBL_SNOOZED SET DUE_ = ?1 WHERE ID = ?2";
// The condition must stay the same as in SelectDueSql: a wider one would delete reminders that
// were not returned, a narrower one would return them again.
constexpr const char* DeleteDueSql = "DELETE FROM TBL_SNOOZED WHERE DUE_ <= ?1";

std::vector<SnoozedReminder> readRows(SqliteStatement& st) {
    std::vector<SnoozedReminder> rows;
    while (st.step()) {
        // The view points into memory SQLite may reuse at the next step, so the text is copied
        // into a QString within the same pass.
        const std::string_view text = st.columnUtf8(2);
        rows.push_back({st.columnInt64(0), DateTime::fromSeconds(st.columnInt64(1)),
                        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))});
    }
    return rows;
}

}  // namespace

// Only a reference is kept, so the task store must outlive this object.
SnoozeStore::SnoozeStore(const TaskStore& store) : store_(store) {}

std::vector<SnoozedReminder> SnoozeStore::readAll() const {
    SqliteDb db = store_.open();
    return describingFailures("Не удалось прочитать отложенные напоминания из файла задач %1",
                              store_.databasePath(), [&] {
                                  // Preparing a SELECT on a missing table is an error in SQLite,
                                  // so the check comes before the statement is built.
                                  if (!db.hasTable(QStringLiteral("TBL_SNOOZED")))
                                      return std::vector<SnoozedReminder>();
                                  SqliteStatement st(db, SelectSql);
                                  return readRows(st);
                              });
}

// Inserts without looking for equal lines, so two calls with the same text leave two rows; move is
// the call that replaces.
void SnoozeStore::add(DateTime due, const QString& lines) const {
    SqliteDb db = store_.open();
    describingFailures("Не удалось отложить напоминание в файле задач %1", store_.databasePath(),
                       [&] {
                           db.exec(CreateSql);
                           SqliteStatement st(db, InsertSql);
                           st.bind(1, due.seconds());
                           st.bind(2, lines);
                           st.run();
                       });
}

std::optional<DateTime> SnoozeStore::move(DateTime due, const QString& lines) const {
    SqliteDb db = store_.open();
    return describingFailures("Не удалось отложить напоминание в файле задач %1",
                              store_.databasePath(), [&] {
                                  db.exec(CreateSql);
                                  // Looked for and changed under one write lock: two snoozes at
                                  // once still leave one reminder.
                                  SqliteTransaction transaction(db);
                                  // Serves both as the result and as the switch below: a value
                                  // means a row was found and id is valid, empty means a new row
                                  // is inserted.
                                  std::optional<DateTime> was;
                                  std::int64_t id = 0;
                                  {
                                      SqliteStatement st(db, SelectSameSql);
                                      st.bind(1, lines);
                                      if (st.step()) {
                                          id = st.columnInt64(0);
                                          was = DateTime::fromSeconds(st.columnInt64(1));
                                      }
                                  }
                                  // In both statements ?1 is the new due time, while ?2 is the
                                  // row's ID for the update and the reminder's text for the
                                  // insert.
                                  SqliteStatement st(db, was ? MoveSql : InsertSql);
                                  st.bind(1, due.seconds());
                                  if (was)
                                      st.bind(2, id);
                                  else
                                      st.bind(2, lines);
                                  st.run();
                                  transaction.commit();
                                  return was;
                              });
}

std::vector<SnoozedReminder> SnoozeStore::takeDue(DateTime moment) const {
    SqliteDb db = store_.open();
    return describingFailures("Не удалось прочитать отложенные напоминания из файла задач %1",
                              store_.databasePath(), [&] {
                                  if (!db.hasTable(QStringLiteral("TBL_SNOOZED")))
                                      return std::vector<SnoozedReminder>();
                                  // Read and removed under one write lock, so that none is lost
                                  // or shown twice.
                                  SqliteTransaction transaction(db);
                                  std::vector<SnoozedReminder> due;
                                  {
                                      SqliteStatement st(db, SelectDueSql);
                                      // The bound is inclusive: with rows due at 540, 600 and 660,
                                      // a moment of 600 takes the first two and leaves the third.
                                      // Reminders missed while nothing was checking are therefore
                                      // picked up by the next call.
                                      st.bind(1, moment.seconds());
                                      due = readRows(st);
                                  }
                                  {
                                      SqliteStatement del(db, DeleteDueSql);
                                      del.bind(1, moment.seconds());
                                      del.run();
                                  }
                                  // The rows are handed out only after the commit succeeds; if it
                                  // throws, the caller gets no reminders.
                                  transaction.commit();
                                  return due;
                              });
}

}  // namespace velmora
