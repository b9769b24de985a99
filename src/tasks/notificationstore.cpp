// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/notificationstore.h"

#include "tasks/sqlitedb.h"
#include "tasks/sqlitestatement.h"
#include "tasks/taskstore.h"

namespace velmora {

namespace {

// Stores notification texts in an SQLite table, each row holding a number, the service it belongs
// to and its lines. Each method opens its own connection through the task store, then does its
// work inside describingFailures, which is given the message and the file's path. Reading and
// dropping look for the table first, since only keeping creates it. Keeping also clears the rows
// of other services, so afterwards the table holds those of one service.
constexpr const char* Table = "TBL_NOTIFIED";
constexpr const char* CreateSql =
    "CREATE TABLE IF NOT EXISTS TBL_NOTIFIED (SEQ_ INTEGER PRIMARY KEY AUTOINCREMENT, "
    "NOTE_ INTEGER NOT NULL, SERVICE_ TEXT NOT NULL, TEXT_ TEXT NOT NULL)";
constexpr const char* SelectSql =
    "SELECT NOTE_, TEXT_ FROM TBL_NOTIFIED WHERE SERVICE_ = ?1 ORDER BY SEQ_";
// Besides other services' rows this removes the row of the same number, so keeping a number again
// replaces its text and makes it the newest.
constexpr const char* DeleteOthersSql =
    "DELETE FROM TBL_NOTIFIED WHERE SERVICE_ <> ?1 OR NOTE_ = ?2";
constexpr const char* InsertSql =
    "INSERT INTO TBL_NOTIFIED (NOTE_, SERVICE_, TEXT_) VALUES (?1, ?2, ?3)";
// Newest means highest SEQ_, which AUTOINCREMENT only lets grow: with a limit of 3 and rows 4, 5,
// 7 and 9, row 4 goes.
constexpr const char* TrimSql =
    "DELETE FROM TBL_NOTIFIED WHERE SEQ_ NOT IN "
    "(SELECT SEQ_ FROM TBL_NOTIFIED ORDER BY SEQ_ DESC LIMIT ?1)";
constexpr const char* DeleteOneSql = "DELETE FROM TBL_NOTIFIED WHERE NOTE_ = ?1";
constexpr const char* DeleteAllSql = "DELETE FROM TBL_NOTIFIED";
constexpr const char* ReadFailed = "Не удалось прочитать оставленные уведомления из файла задач %1";
constexpr const char* WriteFailed = "Не удалось записать оставленные уведомления в файл задач %1";

}  // namespace

NotificationStore::NotificationStore(const TaskStore& store) : store_(store) {}

std::map<std::uint32_t, QString> NotificationStore::read(const QString& service) const {
    SqliteDb db = store_.open();
    return describingFailures(ReadFailed, store_.databasePath(), [&] {
        std::map<std::uint32_t, QString> kept;
        if (!db.hasTable(QString::fromLatin1(Table))) return kept;
        SqliteStatement st(db, SelectSql);
        st.bind(1, service);
        while (st.step()) {
            const std::string_view text = st.columnUtf8(1);
            // Rows come in SEQ_ order, so if a number stood twice the later text would win.
            kept[static_cast<std::uint32_t>(st.columnInt64(0))] =
                QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        }
        return kept;
    });
}

void NotificationStore::keep(const QString& service, std::uint32_t id, const QString& lines) {
    SqliteDb db = store_.open();
    describingFailures(WriteFailed, store_.databasePath(), [&] {
        db.exec(CreateSql);
        // Delete, insert and trim take effect together at the commit; a failure before it keeps
        // the earlier rows. The table's creation stays outside.
        SqliteTransaction transaction(db);
        {
            SqliteStatement del(db, DeleteOthersSql);
            del.bind(1, service);
            del.bind(2, static_cast<std::int64_t>(id));
            del.run();
        }
        {
            SqliteStatement ins(db, InsertSql);
            ins.bind(1, static_cast<std::int64_t>(id));
            ins.bind(2, service);
            ins.bind(3, lines);
            ins.run();
        }
        {
            SqliteStatement trim(db, TrimSql);
            trim.bind(1, static_cast<std::int64_t>(MostKept));
            trim.run();
        }
        transaction.commit();
    });
}

// Matches by number alone, whatever the service; a number without a row changes nothing.
void NotificationStore::drop(std::uint32_t id) {
    SqliteDb db = store_.open();
    describingFailures(WriteFailed, store_.databasePath(), [&] {
        if (!db.hasTable(QString::fromLatin1(Table))) return;
        SqliteStatement del(db, DeleteOneSql);
        del.bind(1, static_cast<std::int64_t>(id));
        del.run();
    });
}

void NotificationStore::dropAll() {
    SqliteDb db = store_.open();
    describingFailures(WriteFailed, store_.databasePath(), [&] {
        if (db.hasTable(QString::fromLatin1(Table))) db.exec(DeleteAllSql);
    });
}

}  // namespace velmora
