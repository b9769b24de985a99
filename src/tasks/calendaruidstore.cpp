// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/calendaruidstore.h"

#include "tasks/sqlitedb.h"
#include "tasks/sqlitestatement.h"
#include "tasks/taskstore.h"

#include <QRandomGenerator>
#include <QStringBuilder>

namespace velmora {

namespace {

// Links calendar events to tasks inside the task database, and gives the file a random identity
// from which UIDs for its own tasks are built and recognised. The database methods run on the
// caller's connection under describingFailures, which gets the store's path for its message. Reads
// test for their table first, so looking something up creates nothing; tables appear only when a
// row is about to be written. The identity from fileIdentity is the input of ownTaskUid and
// ownTaskOfUid, which work on text alone.
constexpr const char* CreateUidsSql =
    "CREATE TABLE IF NOT EXISTS TBL_ICAL_UIDS (UID_ TEXT PRIMARY KEY NOT NULL, "
    "ID INTEGER NOT NULL)";
constexpr const char* CreateFileSql =
    "CREATE TABLE IF NOT EXISTS TBL_ICAL_FILE (FILEID_ TEXT NOT NULL)";

// Takes the length from the view rather than a terminator, and copies the bytes into a QString
// that outlives the statement. Columns count from 0, bound parameters from 1.
QString text(const SqliteStatement& st, int column) {
    const std::string_view v = st.columnUtf8(column);
    return QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size()));
}

}  // namespace

CalendarUidStore::CalendarUidStore(const TaskStore& store) : store_(store) {}

std::optional<std::int16_t> CalendarUidStore::taskOf(SqliteDb& db, const QString& uid) const {
    return describingFailures("Не удалось прочитать импортированные события из файла задач %1",
                              store_.databasePath(), [&]() -> std::optional<std::int16_t> {
                                  // Preparing a SELECT on a missing table is an error in SQLite,
                                  // so a file without imports has to leave here.
                                  if (!db.hasTable(QStringLiteral("TBL_ICAL_UIDS")))
                                      return std::nullopt;
                                  SqliteStatement st(
                                      db, "SELECT ID FROM TBL_ICAL_UIDS WHERE UID_ = ?1");
                                  st.bind(1, uid);
                                  if (!st.step()) return std::nullopt;
                                  return static_cast<std::int16_t>(st.columnInt64(0));
                              });
}

void CalendarUidStore::record(SqliteDb& db, const QString& uid, std::int16_t id) const {
    describingFailures(
        "Не удалось записать импортированное событие в файл задач %1", store_.databasePath(), [&] {
            db.exec(CreateUidsSql);
            // UID_ is the primary key, so recording a known UID again replaces its row instead of
            // failing. The new row gets a fresh rowid at the end, which uidsByTask's order depends
            // on.
            SqliteStatement st(db,
                               "INSERT OR REPLACE INTO TBL_ICAL_UIDS (UID_, ID) VALUES (?1, ?2)");
            st.bind(1, uid);
            st.bind(2, id);
            st.run();
        });
}

QHash<std::int16_t, QString> CalendarUidStore::uidsByTask(SqliteDb& db) const {
    return describingFailures("Не удалось прочитать импортированные события из файла задач %1",
                              store_.databasePath(), [&] {
                                  QHash<std::int16_t, QString> byTask;
                                  if (!db.hasTable(QStringLiteral("TBL_ICAL_UIDS"))) return byTask;
                                  SqliteStatement st(
                                      db, "SELECT UID_, ID FROM TBL_ICAL_UIDS ORDER BY rowid");
                                  while (st.step()) {
                                      const auto id = static_cast<std::int16_t>(st.columnInt64(1));
                                      // Rows (a, 5) then (b, 5) give 5 -> a. Once a is recorded
                                      // again its row comes last, and the result is 5 -> b.
                                      if (!byTask.contains(id)) byTask.insert(id, text(st, 0));
                                  }
                                  return byTask;
                              });
}

QString CalendarUidStore::fileIdentity(SqliteDb& db, bool make) const {
    return describingFailures(
        "Не удалось прочитать или записать отметку файла задач %1", store_.databasePath(), [&] {
            if (db.hasTable(QStringLiteral("TBL_ICAL_FILE"))) {
                SqliteStatement st(db, "SELECT FILEID_ FROM TBL_ICAL_FILE LIMIT 1");
                if (st.step()) return text(st, 0);
            }
            QString id;
            if (!make) return id;
            // Each 32-bit number is padded to 8 digits, so 0x2a adds "0000002a" and the length
            // stays 4 * 8 = 32.
            for (int i = 0; i < 4; ++i)
                id += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16,
                                               QLatin1Char('0'));
            db.exec(CreateFileSql);
            SqliteStatement st(db, "INSERT INTO TBL_ICAL_FILE (FILEID_) VALUES (?1)");
            st.bind(1, id);
            st.run();
            return id;
        });
}

namespace {

QString ownUidPrefix(const QString& fileIdentity) {
    return QStringLiteral("velmora-") % fileIdentity % QLatin1Char('-');
}
const QLatin1String OwnUidSuffix("@velmora");

}  // namespace

QString ownTaskUid(const QString& fileIdentity, std::int16_t id) {
    return ownUidPrefix(fileIdentity) % QString::number(id) % OwnUidSuffix;
}

// With identity "ab", "velmora-ab-12@velmora" has 21 characters: less 11 of prefix and 8 of
// suffix, 2 remain, "12". The prefix ends in a dash and the suffix has none, so they cannot
// overlap and the length is never negative. An empty middle, a non-number or a value beyond 16
// bits such as 40000 clears ok and gives nothing.
std::optional<std::int16_t> ownTaskOfUid(const QString& uid, const QString& fileIdentity) {
    const QString prefix = ownUidPrefix(fileIdentity);
    if (!uid.startsWith(prefix) || !uid.endsWith(OwnUidSuffix)) return std::nullopt;
    bool ok = false;
    const std::int16_t id =
        uid.mid(prefix.size(), uid.size() - prefix.size() - OwnUidSuffix.size()).toShort(&ok);
    return ok ? std::optional<std::int16_t>(id) : std::nullopt;
}

}  // namespace velmora
