// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/rulestore.h"

#include "tasks/clstask.h"
#include "tasks/sqlitedb.h"
#include "tasks/sqlitestatement.h"

#include <sqlite3.h>

namespace velmora::rulestore {

namespace {

constexpr const char* CreateSql =
    "CREATE TABLE IF NOT EXISTS TBL_RULES (ID INTEGER PRIMARY KEY, RULE_ TEXT NOT NULL, "
    "EXDATE_ TEXT NOT NULL DEFAULT '')";
constexpr const char* SelectSql = "SELECT ID, RULE_, EXDATE_ FROM TBL_RULES";
constexpr const char* ReplaceSql =
    "INSERT OR REPLACE INTO TBL_RULES (ID, RULE_, EXDATE_) VALUES (?1, ?2, ?3)";
constexpr const char* DeleteSql = "DELETE FROM TBL_RULES WHERE ID = ?1";

// A column's value as text (SQLite's own text of a number or a blob; "NULL"
// for NULL). A value that is no rule stays a rule that cannot be read, so
// that a hostile row never makes its task fire more often than a rule would.
QString ruleColumn(const SqliteStatement& st, int column) {
    if (st.columnType(column) == SQLITE_NULL) return QStringLiteral("NULL");
    const std::string_view t = st.columnUtf8(column);
    return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
}

}  // namespace

bool present(SqliteDb& db) {
    return db.hasTable(QStringLiteral("TBL_RULES"));
}

void readAll(SqliteDb& db, const std::function<clsTask*(std::int64_t id)>& taskOf) {
    readEach(db, [&taskOf](std::int64_t id, const QString& rule, const QString& exceptions) {
        if (clsTask* task = taskOf(id)) task->setRule(rule, exceptions);
    });
}

void readEach(SqliteDb& db, const std::function<void(std::int64_t id, const QString& rule,
                                                     const QString& exceptionDates)>& row) {
    if (!present(db)) return;
    SqliteStatement st(db, SelectSql);
    while (st.step()) {
        if (st.columnType(0) != SQLITE_INTEGER) continue;
        QString rule = ruleColumn(st, 1);
        // An empty text would read as "no rule", but its row says there is
        // one: a blank reads as an empty rule, which cannot be read.
        if (rule.isEmpty()) rule = QStringLiteral(" ");
        const QString exceptions = st.columnType(2) == SQLITE_NULL ? QString() : ruleColumn(st, 2);
        row(st.columnInt64(0), rule, exceptions);
    }
}

void write(SqliteDb& db, std::int64_t id, clsTask& task) {
    const QString rule = task.RULE_();
    if (rule.isEmpty()) {
        if (!present(db)) return;
        SqliteStatement st(db, DeleteSql);
        st.bind(1, id);
        st.run();
        return;
    }
    db.exec(CreateSql);
    SqliteStatement st(db, ReplaceSql);
    st.bind(1, id);
    st.bind(2, rule);
    st.bind(3, task.EXDATE_());
    st.run();
}

}  // namespace velmora::rulestore
