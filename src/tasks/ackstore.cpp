// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/ackstore.h"

#include "tasks/sqlitedb.h"
#include "tasks/sqlitestatement.h"
#include "tasks/taskstore.h"

#include <algorithm>

namespace velmora {

namespace {

// 0 stands for none in either column: day zero is no moment of a reminder.
constexpr const char* CreateSql =
    "CREATE TABLE IF NOT EXISTS TBL_SYNC_ACK (ID INTEGER PRIMARY KEY NOT NULL, ACK_ INTEGER NOT "
    "NULL, SNOOZE_ INTEGER NOT NULL)";
constexpr const char* ReadFailed = "Не удалось прочитать отметки напоминаний из файла задач %1";
constexpr const char* WriteFailed = "Не удалось записать отметки напоминаний в файл задач %1";

// The inverse of seconds() below: a stored 0 reads as none, and none is stored as 0.
std::optional<DateTime> moment(std::int64_t seconds) {
    if (seconds == 0) return std::nullopt;
    return DateTime::fromSeconds(seconds);
}

std::int64_t seconds(const std::optional<DateTime>& d) {
    return d ? d->seconds() : 0;
}

// SyncStore::setAccount makes this table and SyncStore::forget drops it, so its presence alone
// switches the writes here on and off.
bool syncs(SqliteDb& db) {
    return db.hasTable(QStringLiteral("TBL_SYNC_ACCOUNT"));
}

}  // namespace

// Keeps a reference, so the TaskStore must outlive this object. acknowledge() and snooze() share
// write(), which merges with the stored row, while put() replaces it.
AckStore::AckStore(const TaskStore& store) : store_(store) {}

std::map<std::int16_t, Acknowledgement> AckStore::readAll() const {
    return describingFailures(ReadFailed, store_.databasePath(), [&] {
        std::map<std::int16_t, Acknowledgement> out;
        SqliteDb db = store_.open();
        if (!db.hasTable(QStringLiteral("TBL_SYNC_ACK"))) return out;
        SqliteStatement st(db, "SELECT ID, ACK_, SNOOZE_ FROM TBL_SYNC_ACK");
        while (st.step())
            out[static_cast<std::int16_t>(st.columnInt64(0))] = {moment(st.columnInt64(1)),
                                                                 moment(st.columnInt64(2))};
        return out;
    });
}

// None stands for a missing table, a task without a row, or a row whose ACK_ is 0.
std::optional<DateTime> AckStore::upTo(std::int16_t taskId) const {
    return describingFailures(ReadFailed, store_.databasePath(), [&]() -> std::optional<DateTime> {
        SqliteDb db = store_.open();
        if (!db.hasTable(QStringLiteral("TBL_SYNC_ACK"))) return std::nullopt;
        SqliteStatement st(db, "SELECT ACK_ FROM TBL_SYNC_ACK WHERE ID = ?1");
        st.bind(1, std::int64_t{taskId});
        if (!st.step()) return std::nullopt;
        return moment(st.columnInt64(0));
    });
}

void AckStore::acknowledge(const std::vector<std::int16_t>& taskIds, DateTime at) const {
    // A snooze that was still to come back is over once marked done.
    write(taskIds, at, 0);
}

void AckStore::snooze(const std::vector<std::int16_t>& taskIds, DateTime at, DateTime due) const {
    write(taskIds, at, due.seconds());
}

// The two columns follow different rules: ACK_ keeps the later moment, SNOOZE_ takes the new
// value. With 1000 and 5000 stored, marking done at 900 leaves 1000 and sets the snooze to 0.
void AckStore::write(const std::vector<std::int16_t>& taskIds, DateTime at,
                     std::int64_t snoozedUntil) const {
    if (taskIds.empty()) return;
    describingFailures(WriteFailed, store_.databasePath(), [&] {
        SqliteDb db = store_.open();
        // Checked before CreateSql runs, so a file that does not sync gains no table.
        if (!syncs(db)) return;
        SqliteTransaction transaction(db);
        db.execScript(CreateSql);
        SqliteStatement st(db,
                           "INSERT INTO TBL_SYNC_ACK (ID, ACK_, SNOOZE_) VALUES (?1, ?2, ?3) ON "
                           "CONFLICT (ID) DO UPDATE SET ACK_ = max(ACK_, ?2), SNOOZE_ = ?3");
        for (const std::int16_t id : taskIds) {
            st.bind(1, std::int64_t{id});
            st.bind(2, at.seconds());
            st.bind(3, snoozedUntil);
            st.run();
            // Needed before the next task's values can be bound. An ID given twice just meets its
            // own row again.
            st.reset();
        }
        transaction.commit();
    });
}

// Unlike write(), this can move a mark back: with 1000 stored, an upTo of 900 leaves 900. An
// acknowledgement with neither moment keeps a row of two zeros, which reads as none.
void AckStore::put(std::int16_t taskId, const Acknowledgement& ack) const {
    describingFailures(WriteFailed, store_.databasePath(), [&] {
        SqliteDb db = store_.open();
        if (!syncs(db)) return;
        SqliteTransaction transaction(db);
        db.execScript(CreateSql);
        SqliteStatement st(db,
                           "INSERT OR REPLACE INTO TBL_SYNC_ACK (ID, ACK_, SNOOZE_) VALUES "
                           "(?1, ?2, ?3)");
        st.bind(1, std::int64_t{taskId});
        st.bind(2, seconds(ack.upTo));
        st.bind(3, seconds(ack.snoozedUntil));
        st.run();
        transaction.commit();
    });
}

}  // namespace velmora
