// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/journalstore.h"

#include "tasks/sqlitedb.h"
#include "tasks/sqlitestatement.h"
#include "tasks/taskstore.h"

#include <sqlite3.h>

#include <utility>

namespace velmora {

namespace {

// Writes journal entries to an SQLite table and reads the newest ones back. Both operations run
// inside describingFailures and open a connection of their own, so no database state outlives a
// call. A write is one transaction whose order matters: the table is made first, then entries are
// inserted, ends are noted, and trimming comes last. Because inserts precede ends, a program that
// started and ended between two writes still finds its entry.
constexpr const char* CreateSql =
    "CREATE TABLE IF NOT EXISTS TBL_JOURNAL ("
    "ID INTEGER PRIMARY KEY AUTOINCREMENT, "
    "MOMENT_ INTEGER NOT NULL, "  // seconds from 30.12.1899, local time
    "TASK_ INTEGER NOT NULL, "
    "TEXT_ TEXT NOT NULL, "
    "ORIGIN_ INTEGER NOT NULL, "
    "RUNA_ TEXT NOT NULL, "
    "RESULT_ INTEGER NOT NULL, "
    "PID_ INTEGER NOT NULL, "
    "ERRNUM_ INTEGER NOT NULL, "
    "ERROR_ TEXT NOT NULL, "
    "ENDED_ INTEGER NOT NULL, "  // 0 not seen, 1 exited, 2 ended by a signal
    "EXIT_ INTEGER NOT NULL)";
constexpr const char* InsertSql =
    "INSERT INTO TBL_JOURNAL (MOMENT_, TASK_, TEXT_, ORIGIN_, RUNA_, RESULT_, PID_, ERRNUM_, "
    "ERROR_, ENDED_, EXIT_) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)";
// RESULT_ = 1 is ProgramResult::Started. Process IDs get reused, so max(ID) picks the newest entry
// with that ID whose end is still open. With no match the subquery gives NULL, the comparison
// holds for no row, and the end is dropped without an error.
constexpr const char* EndSql =
    "UPDATE TBL_JOURNAL SET ENDED_ = ?2, EXIT_ = ?3 WHERE ID = (SELECT max(ID) FROM "
    "TBL_JOURNAL WHERE RESULT_ = 1 AND PID_ = ?1 AND ENDED_ = 0)";
// The subquery skips the ?1 newest rows and gives the next one, the newest that has to go. With a
// cap of 3 and IDs 1 to 5 it gives 2, so 1 and 2 are deleted; with 3 rows or fewer it gives NULL
// and nothing is deleted.
constexpr const char* TrimSql =
    "DELETE FROM TBL_JOURNAL WHERE ID <= "
    "(SELECT ID FROM TBL_JOURNAL ORDER BY ID DESC LIMIT 1 OFFSET ?1)";
// The inner query takes the newest rows; the outer one puts them back into ascending order.
constexpr const char* LastSql =
    "SELECT * FROM (SELECT * FROM TBL_JOURNAL ORDER BY ID DESC LIMIT ?1) ORDER BY ID";

// Stored in ENDED_. EndSql spells NotSeen as a literal 0, so the two must agree.
enum Ended : std::int64_t { NotSeen = 0, Exited = 1, Signaled = 2 };

// Without SQLITE_OPEN_CREATE a missing file is an error instead of a new, empty database.
SqliteDb openFile(const QString& path) {
    return SqliteDb(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, JournalStore::BusyTimeoutMs);
}

QString text(const SqliteStatement& st, int column) {
    if (column < 0) return {};
    const std::string_view v = st.columnUtf8(column);
    return QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size()));
}

std::int64_t integer(const SqliteStatement& st, int column) {
    return column < 0 ? 0 : st.columnInt64(column);
}

// A stored code outside the enumeration reads as its first value.
template <typename E>
E code(std::int64_t v, E last) {
    // The argument must be the enumeration's final value: once an origin is added after
    // SyncConflict, last() has to pass that one, or the new code reads back as Minute.
    return v >= 0 && v <= static_cast<std::int64_t>(last) ? static_cast<E>(v) : E{};
}

}  // namespace

JournalStore::JournalStore(QString directory, int cap)
    : directory_(std::move(directory)), cap_(cap) {}

QString JournalStore::databasePath() const {
    return tasksFilePath(directory_);
}

void JournalStore::write(const std::vector<JournalEntry>& entries,
                         const std::vector<ProgramEnd>& ends) {
    describingFailures("Не удалось записать журнал запусков в файл задач %1", databasePath(), [&] {
        SqliteDb db = openFile(databasePath());
        // Begun before the table is created, so a failure later in the write undoes the creation
        // too.
        SqliteTransaction transaction(db);
        db.exec(CreateSql);
        {
            SqliteStatement st(db, InsertSql);
            for (const JournalEntry& e : entries) {
                st.bind(1, e.moment.seconds());
                st.bind(2, e.taskId);
                st.bind(3, e.lines);
                st.bind(4, static_cast<std::int64_t>(e.origin));
                st.bind(5, e.commandLine);
                st.bind(6, static_cast<std::int64_t>(e.result));
                st.bind(7, e.pid);
                st.bind(8, e.errorNumber);
                st.bind(9, e.errorText);
                st.bind(10, !e.exit ? NotSeen : e.exit->signaled ? Signaled : Exited);
                st.bind(11, e.exit ? e.exit->code : 0);
                st.run();
                st.reset();
            }
        }
        if (!ends.empty()) {
            SqliteStatement st(db, EndSql);
            for (const auto& [pid, exit] : ends) {
                st.bind(1, pid);
                st.bind(2, exit.signaled ? Signaled : Exited);
                st.bind(3, exit.code);
                st.run();
                st.reset();
            }
        }
        {
            SqliteStatement st(db, TrimSql);
            st.bind(1, cap_);
            st.run();
        }
        transaction.commit();
    });
}

std::vector<JournalEntry> JournalStore::last(int count) const {
    return describingFailures(
        "Не удалось прочитать журнал запусков из файла задач %1", databasePath(), [&] {
            std::vector<JournalEntry> out;
            SqliteDb db = openFile(databasePath());
            if (!db.hasTable(QStringLiteral("TBL_JOURNAL"))) return out;
            SqliteStatement st(db, LastSql);
            st.bind(1, count);
            // The query is a SELECT *, so the positions are looked up by name, once before the
            // loop.
            const int moment = st.columnIndex("MOMENT_"), task = st.columnIndex("TASK_"),
                      lines = st.columnIndex("TEXT_"), origin = st.columnIndex("ORIGIN_"),
                      runa = st.columnIndex("RUNA_"), result = st.columnIndex("RESULT_"),
                      pid = st.columnIndex("PID_"), errnum = st.columnIndex("ERRNUM_"),
                      error = st.columnIndex("ERROR_"), ended = st.columnIndex("ENDED_"),
                      exit = st.columnIndex("EXIT_");
            while (st.step()) {
                JournalEntry& e = out.emplace_back();
                e.moment = DateTime::fromSeconds(integer(st, moment));
                e.taskId = static_cast<std::int16_t>(integer(st, task));
                e.lines = text(st, lines);
                e.origin = code(integer(st, origin), FiringOrigin::SyncConflict);
                e.commandLine = text(st, runa);
                e.result = code(integer(st, result), ProgramResult::Held);
                e.pid = integer(st, pid);
                e.errorNumber = static_cast<std::int32_t>(integer(st, errnum));
                e.errorText = text(st, error);
                // NotSeen, or a code outside the three, leaves exit empty: the program counts as
                // not yet seen to end.
                if (const std::int64_t how = integer(st, ended); how == Exited || how == Signaled)
                    e.exit = ProgramExit{how == Signaled, static_cast<int>(integer(st, exit))};
            }
            return out;
        });
}

}  // namespace velmora
