// SPDX-License-Identifier: GPL-3.0-or-later
#include "sync/syncstore.h"

#include "tasks/sqlitedb.h"
#include "tasks/sqlitestatement.h"
#include "tasks/taskstore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmora {

namespace {

// CERT_ came later: an account table made before it gets it (ALTER TABLE)
// at the next write of the account, and reads as no certificate until then.
constexpr const char* CreateSql =
    "CREATE TABLE IF NOT EXISTS TBL_SYNC_ACCOUNT (SERVER_ TEXT NOT NULL, CALENDAR_ TEXT NOT "
    "NULL, USER_ TEXT NOT NULL, PWFILE_ TEXT NOT NULL, NOALARMS_ INTEGER NOT NULL, TOKEN_ TEXT "
    "NOT NULL, CTAG_ TEXT NOT NULL, ERROR_ TEXT NOT NULL, CERT_ TEXT NOT NULL DEFAULT '');"
    "CREATE TABLE IF NOT EXISTS TBL_SYNC_ITEMS (HREF_ TEXT PRIMARY KEY NOT NULL, ID INTEGER NOT "
    "NULL, UID_ TEXT NOT NULL, ETAG_ TEXT NOT NULL, BASE_ TEXT NOT NULL, HELDRUN_ TEXT NOT NULL, "
    "EVENT_ TEXT NOT NULL DEFAULT '');";
// The server's event text came later: a table made before it gets the
// column at its first write, and reads without it find none.
constexpr const char* EventColumn = "EVENT_";

const char ReadFailed[] = "Не удалось прочитать настройки синхронизации из файла задач %1";
const char WriteFailed[] = "Не удалось записать настройки синхронизации в файл задач %1";

// SQLite's ADD COLUMN has no IF NOT EXISTS, so the column is looked for first. The default is
// required for a NOT NULL column and fills the row already there. The table itself must exist by
// now, so callers run CreateSql before this.
void addLaterColumns(SqliteDb& db) {
    if (!db.hasColumn(QStringLiteral("TBL_SYNC_ACCOUNT"), QStringLiteral("CERT_")))
        db.exec("ALTER TABLE TBL_SYNC_ACCOUNT ADD COLUMN CERT_ TEXT NOT NULL DEFAULT ''");
}

// Copies the bytes, because SQLite keeps a column's text only until the statement steps again or
// ends.
QString text(const SqliteStatement& st, int column) {
    const std::string_view v = st.columnUtf8(column);
    return QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size()));
}

}  // namespace

// Keeps a reference, so the TaskStore must outlive this object. setAccount, updateAccount and
// putItems create missing tables and columns, while the narrower writes return quietly when their
// table is absent, and reads take older tables as they are.
SyncStore::SyncStore(const TaskStore& store) : store_(store) {}

// No table and no row both mean that no account is set up. The table has no key; it holds one row
// because setAccount empties it before inserting.
std::optional<SyncAccount> SyncStore::account() const {
    return describingFailures(
        ReadFailed, store_.databasePath(), [&]() -> std::optional<SyncAccount> {
            SqliteDb db = store_.open();
            if (!db.hasTable(QStringLiteral("TBL_SYNC_ACCOUNT"))) return std::nullopt;
            // A statement naming a missing column would not prepare, so an older table is read
            // with the shorter list and certificate stays empty. Reading never alters the table.
            const bool cert =
                db.hasColumn(QStringLiteral("TBL_SYNC_ACCOUNT"), QStringLiteral("CERT_"));
            SqliteStatement st(db, cert ? "SELECT SERVER_, CALENDAR_, USER_, PWFILE_, NOALARMS_, "
                                          "TOKEN_, CTAG_, ERROR_, CERT_ FROM TBL_SYNC_ACCOUNT "
                                          "LIMIT 1"
                                        : "SELECT SERVER_, CALENDAR_, USER_, PWFILE_, NOALARMS_, "
                                          "TOKEN_, CTAG_, ERROR_ FROM TBL_SYNC_ACCOUNT LIMIT 1");
            if (!st.step()) return std::nullopt;
            SyncAccount a;
            a.server = text(st, 0);
            a.calendar = text(st, 1);
            a.user = text(st, 2);
            a.passwordFile = text(st, 3);
            a.noAlarms = st.columnInt64(4) != 0;
            a.syncToken = text(st, 5);
            a.ctag = text(st, 6);
            a.lastError = text(st, 7);
            if (cert) a.certificate = text(st, 8);
            return a;
        });
}

// The old account, its items and the new row change in one transaction, so another connection
// never sees the new account beside the old one's items. Those items must go: their etags and
// bases describe the calendar synced before.
void SyncStore::setAccount(const SyncAccount& a) const {
    describingFailures(WriteFailed, store_.databasePath(), [&] {
        SqliteDb db = store_.open();
        SqliteTransaction transaction(db);
        // Both tables have to exist before the DELETEs below, also in a file that never synced.
        db.execScript(CreateSql);
        addLaterColumns(db);
        db.exec("DELETE FROM TBL_SYNC_ACCOUNT");
        db.exec("DELETE FROM TBL_SYNC_ITEMS");
        SqliteStatement st(db,
                           "INSERT INTO TBL_SYNC_ACCOUNT (SERVER_, CALENDAR_, USER_, PWFILE_, "
                           "NOALARMS_, TOKEN_, CTAG_, ERROR_, CERT_) VALUES (?1, ?2, ?3, ?4, ?5, "
                           "?6, ?7, ?8, ?9)");
        st.bind(1, a.server);
        st.bind(2, a.calendar);
        st.bind(3, a.user);
        st.bind(4, a.passwordFile);
        st.bind(5, a.noAlarms ? 1 : 0);
        st.bind(6, a.syncToken);
        st.bind(7, a.ctag);
        st.bind(8, a.lastError);
        st.bind(9, a.certificate);
        st.run();
        transaction.commit();
    });
}

// The UPDATE needs no WHERE, as there is one row at most. Without a row it changes nothing and
// adds no account. The calendar, token, ctag and last error in the argument are ignored, even when
// they differ from the stored ones.
void SyncStore::updateAccount(const SyncAccount& a) const {
    describingFailures(WriteFailed, store_.databasePath(), [&] {
        SqliteDb db = store_.open();
        SqliteTransaction transaction(db);
        db.execScript(CreateSql);
        addLaterColumns(db);
        SqliteStatement st(db,
                           "UPDATE TBL_SYNC_ACCOUNT SET SERVER_ = ?1, USER_ = ?2, PWFILE_ = ?3, "
                           "NOALARMS_ = ?4, CERT_ = ?5");
        st.bind(1, a.server);
        st.bind(2, a.user);
        st.bind(3, a.passwordFile);
        st.bind(4, a.noAlarms ? 1 : 0);
        st.bind(5, a.certificate);
        st.run();
        transaction.commit();
    });
}

// Writes only what a sync itself learns, so settings the user changed while it ran are not put
// back from its older copy of the account.
void SyncStore::saveState(const SyncAccount& a) const {
    describingFailures(WriteFailed, store_.databasePath(), [&] {
        SqliteDb db = store_.open();
        // If the account was forgotten in the meantime, the late state is dropped; creating the
        // table here would make the file look like one that syncs.
        if (!db.hasTable(QStringLiteral("TBL_SYNC_ACCOUNT"))) return;
        SqliteStatement st(db, "UPDATE TBL_SYNC_ACCOUNT SET TOKEN_ = ?1, CTAG_ = ?2, ERROR_ = ?3");
        st.bind(1, a.syncToken);
        st.bind(2, a.ctag);
        st.bind(3, a.lastError);
        st.run();
    });
}

// The token and ctag stay as they were, so a failure before the sync began does not lose the place
// the last one reached.
void SyncStore::saveLastError(const QString& error) const {
    describingFailures(WriteFailed, store_.databasePath(), [&] {
        SqliteDb db = store_.open();
        if (!db.hasTable(QStringLiteral("TBL_SYNC_ACCOUNT"))) return;
        SqliteStatement st(db, "UPDATE TBL_SYNC_ACCOUNT SET ERROR_ = ?1");
        st.bind(1, error);
        st.run();
    });
}

// Drops the tables instead of emptying them, since a missing TBL_SYNC_ACCOUNT is also what tells
// AckStore to stop writing. Each is looked for on its own, so a file holding one or neither is no
// error.
void SyncStore::forget() const {
    describingFailures(WriteFailed, store_.databasePath(), [&] {
        SqliteDb db = store_.open();
        if (db.hasTable(QStringLiteral("TBL_SYNC_ACCOUNT"))) db.exec("DROP TABLE TBL_SYNC_ACCOUNT");
        if (db.hasTable(QStringLiteral("TBL_SYNC_ITEMS"))) db.exec("DROP TABLE TBL_SYNC_ITEMS");
    });
}

// Items come in rowid order, which is the order of writing. Replacing a row deletes it and inserts
// it anew, so an item written again moves behind the others.
std::vector<SyncItem> SyncStore::items() const {
    return describingFailures(ReadFailed, store_.databasePath(), [&] {
        std::vector<SyncItem> out;
        SqliteDb db = store_.open();
        if (!db.hasTable(QStringLiteral("TBL_SYNC_ITEMS"))) return out;
        const bool withEvent =
            db.hasColumn(QStringLiteral("TBL_SYNC_ITEMS"), QString::fromLatin1(EventColumn));
        SqliteStatement st(db, withEvent ? "SELECT HREF_, ID, UID_, ETAG_, BASE_, HELDRUN_, EVENT_ "
                                           "FROM TBL_SYNC_ITEMS ORDER BY rowid"
                                         : "SELECT HREF_, ID, UID_, ETAG_, BASE_, HELDRUN_ FROM "
                                           "TBL_SYNC_ITEMS ORDER BY rowid");
        while (st.step()) {
            SyncItem i;
            i.href = text(st, 0);
            i.id = static_cast<std::int16_t>(st.columnInt64(1));
            i.uid = text(st, 2);
            i.etag = text(st, 3);
            // An empty or unreadable base gives none, and the item itself is still returned.
            i.base = baseFromText(text(st, 4));
            i.heldProgram = text(st, 5);
            if (withEvent) {
                const std::string_view v = st.columnUtf8(6);
                i.serverText = QByteArray(v.data(), static_cast<qsizetype>(v.size()));
            }
            out.push_back(std::move(i));
        }
        return out;
    });
}

void SyncStore::putItem(const SyncItem& i) const {
    putItems({i});
}

// An empty list returns before the file is opened, so it creates no tables. Otherwise the items
// are written together, and an href that occurs twice keeps the later one.
void SyncStore::putItems(const std::vector<SyncItem>& items) const {
    if (items.empty()) return;
    describingFailures(WriteFailed, store_.databasePath(), [&] {
        SqliteDb db = store_.open();
        SqliteTransaction transaction(db);
        db.execScript(CreateSql);
        // Asked after CreateSql: a table just made already has the column, and IF NOT EXISTS
        // leaves an older one as it was.
        if (!db.hasColumn(QStringLiteral("TBL_SYNC_ITEMS"), QString::fromLatin1(EventColumn)))
            db.exec("ALTER TABLE TBL_SYNC_ITEMS ADD COLUMN EVENT_ TEXT NOT NULL DEFAULT ''");
        SqliteStatement st(db,
                           "INSERT OR REPLACE INTO TBL_SYNC_ITEMS (HREF_, ID, UID_, ETAG_, BASE_, "
                           "HELDRUN_, EVENT_) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        for (const SyncItem& i : items) {
            st.bind(1, i.href);
            st.bind(2, i.id);
            st.bind(3, i.uid);
            st.bind(4, i.etag);
            // No base becomes an empty string, which baseFromText turns back into none.
            st.bind(5, i.base ? baseText(*i.base) : QString());
            st.bind(6, i.heldProgram);
            st.bind(7, QString::fromUtf8(i.serverText));
            st.run();
            // SQLite refuses new bindings on a statement that has been stepped until it is reset,
            // so the next item depends on this.
            st.reset();
        }
        transaction.commit();
    });
}

// An href that is not stored deletes no row and is not an error.
void SyncStore::removeItem(const QString& href) const {
    describingFailures(WriteFailed, store_.databasePath(), [&] {
        SqliteDb db = store_.open();
        if (!db.hasTable(QStringLiteral("TBL_SYNC_ITEMS"))) return;
        SqliteStatement st(db, "DELETE FROM TBL_SYNC_ITEMS WHERE HREF_ = ?1");
        st.bind(1, href);
        st.run();
    });
}

// Writes one compact JSON object whose keys must match those in baseFromText: a key renamed on one
// side alone would silently read as its default. Moments are stored as whole seconds.
QString baseText(const CalendarTask& t) {
    QJsonObject o;
    o[QLatin1String("type")] = t.type;
    o[QLatin1String("date")] = t.date;
    o[QLatin1String("time")] = t.time;
    o[QLatin1String("every")] = t.every;
    o[QLatin1String("weekday")] = t.weekday;
    o[QLatin1String("message")] = t.message;
    o[QLatin1String("program")] = t.program;
    o[QLatin1String("rule")] = t.rule;
    QJsonArray ex;
    for (const DateTime d : t.exceptions) ex.append(static_cast<qint64>(d.seconds()));
    o[QLatin1String("exceptions")] = ex;
    // Left out when not set, so that none and zero stay apart: an aheadMinutes of 0 writes
    // "ahead":0, while none writes no key.
    if (t.aheadMinutes) o[QLatin1String("ahead")] = *t.aheadMinutes;
    o[QLatin1String("sound")] = t.sound;
    o[QLatin1String("paused")] = t.paused;
    o[QLatin1String("wake")] = t.wake;
    // These two are written only when they differ from false and 0, the values a missing key reads
    // as.
    if (t.important) o[QLatin1String("important")] = true;
    if (t.untilDone) o[QLatin1String("untilDone")] = t.untilDone;
    if (t.acknowledged) o[QLatin1String("ack")] = static_cast<qint64>(t.acknowledged->seconds());
    if (t.snoozedUntil) o[QLatin1String("snooze")] = static_cast<qint64>(t.snoozedUntil->seconds());
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Nothing for an empty text, broken JSON or JSON that is not an object. Within an object, a
// missing key or one of the wrong type gives 0, an empty string or false, so a text written before
// a key existed still reads.
std::optional<CalendarTask> baseFromText(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    CalendarTask t;
    t.type = static_cast<std::int16_t>(o.value(QLatin1String("type")).toInt());
    t.date = o.value(QLatin1String("date")).toString();
    t.time = o.value(QLatin1String("time")).toString();
    t.every = static_cast<std::int16_t>(o.value(QLatin1String("every")).toInt());
    t.weekday = static_cast<std::int16_t>(o.value(QLatin1String("weekday")).toInt());
    t.message = o.value(QLatin1String("message")).toString();
    t.program = o.value(QLatin1String("program")).toString();
    t.rule = o.value(QLatin1String("rule")).toString();
    for (const QJsonValue v : o.value(QLatin1String("exceptions")).toArray())
        t.exceptions.push_back(DateTime::fromSeconds(v.toInteger()));
    // Asks for the key itself, because toInt() gives 0 for a missing one and would turn no advance
    // notice into one of zero minutes. The two moments below are guarded likewise.
    if (o.contains(QLatin1String("ahead")))
        t.aheadMinutes = o.value(QLatin1String("ahead")).toInt();
    t.sound = o.value(QLatin1String("sound")).toBool();
    t.paused = o.value(QLatin1String("paused")).toBool();
    t.wake = o.value(QLatin1String("wake")).toBool();
    t.important = o.value(QLatin1String("important")).toBool();
    t.untilDone = static_cast<std::int16_t>(o.value(QLatin1String("untilDone")).toInt());
    if (o.contains(QLatin1String("ack")))
        t.acknowledged = DateTime::fromSeconds(o.value(QLatin1String("ack")).toInteger());
    if (o.contains(QLatin1String("snooze")))
        t.snoozedUntil = DateTime::fromSeconds(o.value(QLatin1String("snooze")).toInteger());
    return t;
}

}  // namespace velmora
