// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/optionsstore.h"

#include "tasks/sqlitedb.h"
#include "tasks/sqlitestatement.h"
#include "tasks/taskstore.h"

#include <sqlite3.h>

#include <algorithm>

namespace velmora {

namespace {

// Maps task options to rows of an SQLite table and back, coping with tables that lack the newer
// columns. Reading picks a SELECT by the columns present and brings each value into range; writing
// either deletes the row, for default options, or creates and extends the table as needed before
// replacing the row. The overloads without a connection open one and pass it to those that do the
// work, so both ways follow the same rules.
constexpr const char* TableName = "TBL_OPTIONS";
// Moments are seconds since day zero (local wall time), as the snoozed
// reminders keep theirs; NULL for none. IMPO_, UNTI_ and WAKE_ came later: a
// table made before them gets them (ALTER TABLE) at the first write of a task
// whose options differ from the default, and reads as their defaults until
// then.
constexpr const char* CreateSql =
    "CREATE TABLE IF NOT EXISTS TBL_OPTIONS (ID INTEGER PRIMARY KEY, "
    "PAUS_ INTEGER NOT NULL DEFAULT 0, SKIP_ INTEGER, RESU_ INTEGER, "
    "AHEA_ INTEGER NOT NULL DEFAULT 0, SOUN_ INTEGER NOT NULL DEFAULT 0, "
    "IMPO_ INTEGER NOT NULL DEFAULT 0, UNTI_ INTEGER NOT NULL DEFAULT 0, "
    "WAKE_ INTEGER NOT NULL DEFAULT 0)";
// Both the check before a read and the ALTER TABLE loop go by this list; a column added to
// SelectSql and UpsertSql later has to be named here too, or older tables fail on it.
constexpr const char* LaterColumns[] = {"IMPO_", "UNTI_", "WAKE_"};
constexpr const char* SelectSql =
    "SELECT ID, PAUS_, SKIP_, RESU_, AHEA_, SOUN_, IMPO_, UNTI_, WAKE_ FROM TBL_OPTIONS";
// The same first six columns in the same order as SelectSql, so one loop can read the rows of
// either query by position.
constexpr const char* SelectFirstSql =
    "SELECT ID, PAUS_, SKIP_, RESU_, AHEA_, SOUN_ FROM TBL_OPTIONS";
// REPLACE removes the old row and inserts a whole new one, so a moment left unbound ends as NULL
// and does not keep its earlier value.
constexpr const char* UpsertSql =
    "INSERT OR REPLACE INTO TBL_OPTIONS (ID, PAUS_, SKIP_, RESU_, AHEA_, SOUN_, IMPO_, UNTI_, "
    "WAKE_) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)";
constexpr const char* DeleteSql = "DELETE FROM TBL_OPTIONS WHERE ID = ?1";
constexpr const char* ReadWhat = "Не удалось прочитать настройки задач из файла задач %1";
constexpr const char* WriteWhat = "Не удалось сохранить настройки задачи в файле задач %1";

std::optional<DateTime> momentColumn(const SqliteStatement& st, int column) {
    if (st.columnType(column) == SQLITE_NULL) return std::nullopt;
    const std::int64_t s = st.columnInt64(column);
    if (s == 0) return std::nullopt;
    return DateTime::fromSeconds(s);
}

// Relies on a newly prepared statement: SQLite keeps bindings across a reset, so in a reused one
// an absent moment would leave the previous value in place.
void bindMoment(SqliteStatement& st, int position, const std::optional<DateTime>& m) {
    // An unbound parameter is NULL.
    if (m) st.bind(position, m->seconds());
}

// Whether the table has every column added after its first form.
bool hasLaterColumns(SqliteDb& db) {
    // All or nothing: a table with IMPO_ but no WAKE_ counts as the first form, and its IMPO_ is
    // not read until a write adds the rest.
    for (const char* column : LaterColumns)
        if (!db.hasColumn(QString::fromLatin1(TableName), QString::fromLatin1(column)))
            return false;
    return true;
}

void addLaterColumns(SqliteDb& db) {
    // A table of that name that is not ours is left as it is (the write then
    // fails on it).
    if (!db.hasColumn(QString::fromLatin1(TableName), QStringLiteral("PAUS_"))) return;
    for (const char* column : LaterColumns) {
        // SQLite refuses to add a column that exists, so a table with only some of them gets just
        // the missing ones, and a newly created table gets none.
        if (db.hasColumn(QString::fromLatin1(TableName), QString::fromLatin1(column))) continue;
        // SQLite accepts a NOT NULL column on an existing table only with a default that is not
        // NULL; rows already there then read as 0.
        const QByteArray sql = QByteArrayLiteral("ALTER TABLE TBL_OPTIONS ADD COLUMN ") + column +
                               QByteArrayLiteral(" INTEGER NOT NULL DEFAULT 0");
        db.exec(sql.constData());
    }
}

}  // namespace

OptionsStore::OptionsStore(const TaskStore& store) : store_(store) {}

bool OptionsStore::present(SqliteDb& db) {
    return db.hasTable(QString::fromLatin1(TableName));
}

OptionsStore::ById OptionsStore::readAll(SqliteDb& db) const {
    return describingFailures(ReadWhat, store_.databasePath(), [&] {
        ById all;
        if (!db.hasTable(QString::fromLatin1(TableName))) return all;
        const bool later = hasLaterColumns(db);
        SqliteStatement st(db, later ? SelectSql : SelectFirstSql);
        while (st.step()) {
            const std::int64_t id = st.columnInt64(0);
            // Tested before the cast to 16 bits below, which would turn 65537 into 1 and give that
            // row's options to another task.
            if (id < -32768 || id > 32767) continue;  // no task can have it
            TaskOptions o;
            o.paused = st.columnInt64(1) != 0;
            o.skippedFiring = momentColumn(st, 2);
            o.resumed = momentColumn(st, 3);
            // Clamped while still 64 bits wide: narrowed first, 70000 would become 4464 and pass
            // as a valid number of minutes. A negative value becomes 0.
            o.aheadMinutes = static_cast<std::int16_t>(
                std::clamp<std::int64_t>(st.columnInt64(4), 0, TaskOptions::MaxAheadMinutes));
            o.sound = st.columnInt64(5) != 0;
            // The shorter query has no columns 6 to 8, so these fields keep the defaults of
            // TaskOptions.
            if (later) {
                o.important = st.columnInt64(6) != 0;
                o.untilDoneMinutes = static_cast<std::int16_t>(std::clamp<std::int64_t>(
                    st.columnInt64(7), 0, TaskOptions::MaxUntilDoneMinutes));
                o.wake = st.columnInt64(8) != 0;
            }
            all[static_cast<std::int16_t>(id)] = o;
        }
        return all;
    });
}

OptionsStore::ById OptionsStore::readAll() const {
    SqliteDb db = store_.open();
    return readAll(db);
}

// Goes through the whole table so that one task's options get the same range rules and column
// check as a full read.
TaskOptions OptionsStore::read(std::int16_t id) const {
    const ById all = readAll();
    const auto found = all.find(id);
    return found == all.end() ? TaskOptions{} : found->second;
}

void OptionsStore::write(SqliteDb& db, std::int16_t id, const TaskOptions& options) const {
    describingFailures(WriteWhat, store_.databasePath(), [&] {
        // A default is stored as no row. Without the table there is nothing to delete, and
        // returning early avoids creating it.
        if (options.isDefault()) {
            if (!db.hasTable(QString::fromLatin1(TableName))) return;
            SqliteStatement del(db, DeleteSql);
            del.bind(1, std::int64_t{id});
            del.run();
            return;
        }
        // The order matters: CREATE does nothing to an existing table, so the later columns are
        // added next, and only then can the upsert, which names all of them, be prepared.
        db.exec(CreateSql);
        addLaterColumns(db);
        SqliteStatement st(db, UpsertSql);
        st.bind(1, std::int64_t{id});
        st.bind(2, std::int64_t{options.paused ? 1 : 0});
        bindMoment(st, 3, options.skippedFiring);
        bindMoment(st, 4, options.resumed);
        // Kept in range on writing as well as on reading, so a value such as -5 is stored as 0.
        st.bind(5, std::int64_t{std::clamp<std::int16_t>(options.aheadMinutes, 0,
                                                         TaskOptions::MaxAheadMinutes)});
        st.bind(6, std::int64_t{options.sound ? 1 : 0});
        st.bind(7, std::int64_t{options.important ? 1 : 0});
        st.bind(8, std::int64_t{std::clamp<std::int16_t>(options.untilDoneMinutes, 0,
                                                         TaskOptions::MaxUntilDoneMinutes)});
        st.bind(9, std::int64_t{options.wake ? 1 : 0});
        st.run();
    });
}

void OptionsStore::write(std::int16_t id, const TaskOptions& options) const {
    SqliteDb db = store_.open();
    write(db, id, options);
}

}  // namespace velmora
