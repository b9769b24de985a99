// SPDX-License-Identifier: GPL-3.0-or-later
#include "fakes.h"

#include "platform/apperror.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

namespace velmora::testing {

ManualClock::ManualClock() {
    set(DateTime::fromParts(2007, 12, 17, 9, 5, 40));
}

MsgResult ScriptedMessageBoxes::show(const QString& text, const QString& title, MsgIcon icon,
                                     MsgButtons buttons) {
    // Recorded before the hook runs, so the hook can look at the box that is open.
    shown.push_back({text, title, icon, buttons});
    if (whileOpen) {
        // Taken out and cleared before it runs: a box shown from inside the hook does not run it
        // again, and the hook may set a new one for the next box.
        auto hook = std::move(whileOpen);
        whileOpen = nullptr;
        hook();
    }
    // Looked at after the hook, which can therefore still queue the answer to this very box.
    // Without one, the box is answered Yes or Ok.
    if (!answers.empty()) {
        const MsgResult r = answers.front();
        answers.pop_front();
        return r;
    }
    return buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::Ok;
}

// The values are pasted in unquoted: the caller passes nine SQL literals in the order of the
// columns, with text already in quotes.
QString insertRow(const QString& values) {
    return QStringLiteral(
               "INSERT INTO TBL_TASKS (ID, TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) "
               "VALUES (") +
           values + QStringLiteral(");");
}

std::int64_t RecordingProgramStarter::start(const QString& commandLine) {
    // Throws before recording, so started holds successful starts only.
    if (failing.contains(commandLine))
        throw AppError(errnum::FileNotFound, QStringLiteral("Файл не найден: ") + commandLine);
    started.push_back(commandLine);
    // The size is taken after the append, so the first start returns 1001 and the second 1002.
    return 1000 + started.size();
}

double ScriptedRandom::next() {
    // An empty script keeps giving 0.0 instead of failing.
    if (values.empty()) return 0.0;
    const double v = values.front();
    values.pop_front();
    return v;
}

namespace {
QString makeTempDir() {
    QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/velmora-test-XXXXXX"));
    // The QTemporaryDir object dies on return and would take the directory with it; ~TempDatabase
    // removes it instead.
    tmp.setAutoRemove(false);
    return tmp.path();
}
}  // namespace

TempDatabase::TempDatabase() : dir_(makeTempDir()) {
    std::ifstream in(VELMORA_SCHEMA_FILE);
    std::stringstream schema;
    schema << in.rdbuf();
    // EXPECT and not ASSERT, as ASSERT contains a return that a constructor does not accept. A
    // missing schema file shows up here as empty text.
    EXPECT_FALSE(schema.str().empty()) << "schema not found: " << VELMORA_SCHEMA_FILE;
    sqlite3* db = nullptr;
    const QByteArray p = QFile::encodeName(path());
    EXPECT_EQ(sqlite3_open(p.constData(), &db), SQLITE_OK);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, schema.str().c_str(), nullptr, nullptr, &err), SQLITE_OK)
        << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

TempDatabase::~TempDatabase() {
    QDir(dir_).removeRecursively();
}

void TempDatabase::exec(const QString& sql) const {
    sqlite3* db = nullptr;
    const QByteArray p = QFile::encodeName(path());
    // Without SQLITE_OPEN_CREATE a missing file is an error and not a new, empty database. A
    // failed ASSERT leaves only this method; the calling test runs on.
    ASSERT_EQ(sqlite3_open_v2(p.constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "") << " in " << sql.toStdString();
    sqlite3_free(err);
    sqlite3_close(db);
}

namespace {
// Returns void because ASSERT_EQ demands it, so results leave through onRow. That is not called
// when the open or the statement fails or no row comes, and the caller's default then stands.
template <typename F>
void queryFirst(const QString& path, const QString& sql, F&& onRow) {
    sqlite3* db = nullptr;
    const QByteArray p = QFile::encodeName(path);
    ASSERT_EQ(sqlite3_open_v2(p.constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    const QByteArray q = sql.toUtf8();
    EXPECT_EQ(sqlite3_prepare_v2(db, q.constData(), -1, &st, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    if (st && sqlite3_step(st) == SQLITE_ROW) onRow(st);
    // Finalized before closing, since sqlite3_close refuses while a statement is open. A null
    // statement from a failed prepare is accepted.
    sqlite3_finalize(st);
    sqlite3_close(db);
}
}  // namespace

QString TempDatabase::queryText(const QString& sql) const {
    QString out;
    queryFirst(path(), sql, [&](sqlite3_stmt* st) {
        // SQLite owns this text only until the statement is finalized, so it is copied here. SQL
        // NULL gives a null QString, the same result as no row.
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        out = t ? QString::fromUtf8(t) : QString();
    });
    return out;
}

// A result of 0 can also mean SQL NULL or no row.
long long TempDatabase::queryInt(const QString& sql) const {
    long long out = 0;
    queryFirst(path(), sql, [&](sqlite3_stmt* st) { out = sqlite3_column_int64(st, 0); });
    return out;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    // The marker keeps an unreadable file apart from an empty one, which gives an empty array.
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return f.readAll();
}

bool writeFileBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // Truncating matters when the new content is shorter: otherwise the old tail would remain. A
    // partial write returns false.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

}  // namespace velmora::testing
