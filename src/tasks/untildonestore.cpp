// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/untildonestore.h"

#include "platform/linebreaks.h"
#include "tasks/sqlitedb.h"
#include "tasks/sqlitestatement.h"
#include "tasks/taskstore.h"

#include <QStringList>

#include <algorithm>

#include <sqlite3.h>

namespace velmora {

namespace {

// Stores repeating reminders as rows of one SQLite table and decides whether a balloon's text
// covers a reminder's lines. Each operation opens a connection through the task store and runs its
// SQL inside describingFailures, which is given the message and the file's path. Reads, updates
// and removals check for the table first and do nothing without it; only put() creates it. Changes
// to rows run in a transaction that must reach commit() to take effect.
constexpr const char* Table = "TBL_UNTILDONE";
// AUTOINCREMENT keeps the ID of a deleted row from being given out again, so an ID still held in
// memory cannot come to mean another reminder.
constexpr const char* CreateSql =
    "CREATE TABLE IF NOT EXISTS TBL_UNTILDONE (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
    "TASK_ INTEGER NOT NULL, TEXT_ TEXT NOT NULL, EVERY_ INTEGER NOT NULL, "
    "NEXT_ INTEGER NOT NULL, SHOWN_ INTEGER NOT NULL, ENDS_ INTEGER NOT NULL, SOUND_ INTEGER NOT "
    "NULL, "
    "IMPO_ INTEGER NOT NULL)";
// readRows() takes the columns by position, 0 to 8, so this list and the one in SelectOneSql must
// keep the same order. It differs from the table's own order, where SHOWN_ comes before ENDS_.
constexpr const char* SelectSql =
    "SELECT ID, TASK_, TEXT_, EVERY_, NEXT_, ENDS_, SOUND_, IMPO_, SHOWN_ FROM TBL_UNTILDONE "
    "ORDER BY NEXT_, ID";
constexpr const char* DeleteTaskSql = "DELETE FROM TBL_UNTILDONE WHERE TASK_ = ?1";
constexpr const char* InsertSql =
    "INSERT INTO TBL_UNTILDONE (TASK_, TEXT_, EVERY_, NEXT_, ENDS_, SOUND_, IMPO_, SHOWN_) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
// Only the three times change after the insert; lines, interval and flags stay as the firing set
// them.
constexpr const char* UpdateSql =
    "UPDATE TBL_UNTILDONE SET NEXT_ = ?2, SHOWN_ = ?3, ENDS_ = ?4 WHERE ID = ?1";
constexpr const char* SelectOneSql =
    "SELECT ID, TASK_, TEXT_, EVERY_, NEXT_, ENDS_, SOUND_, IMPO_, SHOWN_ FROM TBL_UNTILDONE "
    "WHERE ID = ?1";
constexpr const char* DeleteSql = "DELETE FROM TBL_UNTILDONE WHERE ID = ?1";

constexpr const char* ReadFailure =
    "Не удалось прочитать повторяемые напоминания из файла задач %1";
constexpr const char* WriteFailure = "Не удалось записать повторяемые напоминания в файл задач %1";

std::vector<RepeatingReminder> readRows(SqliteStatement& st) {
    std::vector<RepeatingReminder> rows;
    while (st.step()) {
        // The view is copied into a QString before the next step, because SQLite's column text
        // does not outlive it.
        const std::string_view text = st.columnUtf8(2);
        RepeatingReminder r;
        r.id = st.columnInt64(0);
        r.taskId = static_cast<std::int16_t>(st.columnInt64(1));
        r.lines = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        // A stored interval out of range reads as the nearest one in range.
        r.everyMinutes =
            static_cast<std::int16_t>(std::clamp<std::int64_t>(st.columnInt64(3), 1, 60));
        r.next = DateTime::fromSeconds(st.columnInt64(4));
        r.ends = DateTime::fromSeconds(st.columnInt64(5));
        r.sound = st.columnInt64(6) != 0;
        r.important = st.columnInt64(7) != 0;
        r.shown = DateTime::fromSeconds(st.columnInt64(8));
        rows.push_back(std::move(r));
    }
    return rows;
}

// Blank lines are dropped but the others are kept untrimmed, so later comparisons are exact,
// including spaces at the ends.
QStringList contentLines(const QString& text) {
    QStringList lines;
    for (const QString& line : plainLineBreaks(text).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty()) lines.push_back(line);
    return lines;
}

}  // namespace

bool balloonHasLines(const QString& balloon, const QString& lines) {
    const QStringList wanted = contentLines(lines);
    // Without this a reminder of blank lines would match every balloon, as the loop below would
    // find nothing missing.
    if (wanted.isEmpty()) return false;
    const QStringList shown = contentLines(balloon);
    // Whole lines are compared, in any order: "Обед" is found in "Чай\nОбед" but not in "Обед в
    // 12". Two reminders with the same lines both match one balloon.
    for (const QString& line : wanted)
        if (!shown.contains(line)) return false;
    return true;
}

UntilDoneStore::UntilDoneStore(const TaskStore& store) : store_(store) {}

std::vector<RepeatingReminder> UntilDoneStore::readAll() const {
    SqliteDb db = store_.open();
    return describingFailures(ReadFailure, store_.databasePath(), [&] {
        if (!db.hasTable(QString::fromLatin1(Table))) return std::vector<RepeatingReminder>();
        SqliteStatement st(db, SelectSql);
        return readRows(st);
    });
}

std::int64_t UntilDoneStore::put(const RepeatingReminder& r) const {
    SqliteDb db = store_.open();
    return describingFailures(WriteFailure, store_.databasePath(), [&] {
        // Runs before the transaction, so the table remains even if the insert then fails.
        db.exec(CreateSql);
        // Delete and insert commit together, so a failed insert cannot cost the task the reminder
        // it had.
        SqliteTransaction lock(db);
        {
            SqliteStatement del(db, DeleteTaskSql);
            del.bind(1, r.taskId);
            del.run();
        }
        SqliteStatement st(db, InsertSql);
        st.bind(1, r.taskId);
        st.bind(2, r.lines);
        st.bind(3, r.everyMinutes);
        st.bind(4, r.next.seconds());
        st.bind(5, r.ends.seconds());
        st.bind(6, r.sound ? 1 : 0);
        st.bind(7, r.important ? 1 : 0);
        st.bind(8, r.shown.seconds());
        st.run();
        // ID is an INTEGER PRIMARY KEY and therefore the rowid, so this is the new row's ID; it
        // must be read on the connection that inserted it.
        const std::int64_t id = sqlite3_last_insert_rowid(db.handle());
        lock.commit();
        return id;
    });
}

void UntilDoneStore::setNext(const std::vector<RepeatingReminder>& reminders) const {
    if (reminders.empty()) return;
    SqliteDb db = store_.open();
    describingFailures(WriteFailure, store_.databasePath(), [&] {
        if (!db.hasTable(QString::fromLatin1(Table))) return;
        SqliteTransaction lock(db);
        SqliteStatement st(db, UpdateSql);
        for (const RepeatingReminder& r : reminders) {
            // SQLite refuses new bindings on a statement that has been stepped until it is reset.
            // An update that matches no row is no error, which is how missing IDs are passed over.
            st.reset();
            st.bind(1, r.id);
            st.bind(2, r.next.seconds());
            st.bind(3, r.shown.seconds());
            st.bind(4, r.ends.seconds());
            st.run();
        }
        lock.commit();
    });
}

std::vector<RepeatingReminder> UntilDoneStore::remove(const std::vector<std::int64_t>& ids) const {
    if (ids.empty()) return {};
    SqliteDb db = store_.open();
    return describingFailures(WriteFailure, store_.databasePath(), [&] {
        std::vector<RepeatingReminder> removed;
        if (!db.hasTable(QString::fromLatin1(Table))) return removed;
        SqliteTransaction lock(db);
        SqliteStatement one(db, SelectOneSql);
        SqliteStatement del(db, DeleteSql);
        for (std::int64_t id : ids) {
            one.reset();
            one.bind(1, id);
            // The row is read in the same transaction that deletes it, so the caller gets exactly
            // what was removed. Reading to the end also finishes the select before the delete
            // runs.
            std::vector<RepeatingReminder> row = readRows(one);
            // Covers an ID already gone and one listed twice: the second time its row has been
            // deleted, so it is returned once.
            if (row.empty()) continue;
            del.reset();
            del.bind(1, id);
            del.run();
            removed.push_back(std::move(row.front()));
        }
        lock.commit();
        return removed;
    });
}

}  // namespace velmora
