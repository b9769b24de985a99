// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a full task table (32767 rows) through clsTasks, side by side with
// a bare read of the same rows through the SQLite C API into plain strings;
// and adding a task to a full table, the reload included.
#include "fakes.h"
#include "tasks/clstask.h"
#include "tasks/clstasks.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QFile>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using velmora::testing::ManualClock;
using velmora::testing::ScriptedMessageBoxes;
using velmora::testing::TempDatabase;

constexpr const char* LoadSql = "SELECT * FROM TBL_TASKS WHERE DELT_ = FALSE ORDER BY ID DESC";

// rows undeleted tasks with texts as users write them, and one removed row.
void fill(const TempDatabase& db, int rows) {
    db.exec(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                "INSERT INTO TBL_TASKS (TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) "
                "SELECT i % 4, '17.12.2007', printf('%02d:%02d', i % 24, i % 60), i % 2, 5, i % 8, "
                "'Напоминание номер ' || i, CASE WHEN i % 3 = 0 THEN '/usr/bin/xmessage hello' "
                "ELSE '' END FROM n;")
                .arg(rows));
}

struct BareRow {
    std::int64_t id, type, cycl, freq, wday;
    std::string date, time, text, runa;
};

std::string text(sqlite3_stmt* st, int i) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st, i)))
             : std::string();
}

std::vector<BareRow> bareRead(const QString& path, int flags) {
    std::vector<BareRow> rows;
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    sqlite3_busy_timeout(db, 3000);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, LoadSql, -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        rows.push_back({sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1),
                        sqlite3_column_int64(st, 4), sqlite3_column_int64(st, 5),
                        sqlite3_column_int64(st, 6), text(st, 2), text(st, 3), text(st, 7),
                        text(st, 8)});
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// state.range(0): 1 opens the connection without SQLite's per-call mutex,
// as the store does.
void BM_BareSqliteRead(benchmark::State& state) {
    TempDatabase db;
    fill(db, 32767);
    const int flags = SQLITE_OPEN_READWRITE | (state.range(0) ? SQLITE_OPEN_NOMUTEX : 0);
    for (auto _ : state) {
        const auto rows = bareRead(db.path(), flags);
        if (rows.size() != 32767) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_BareSqliteRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state) {
    TempDatabase db;
    fill(db, 32767);
    ManualClock clock;
    ScriptedMessageBoxes boxes;
    velmora::clsTasks tasks(db.directory(), clock, boxes);
    for (auto _ : state) {
        tasks.Load();
        if (tasks.Count() != 32767 || !boxes.shown.empty()) state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

// The table holds 32766 tasks, so the new one is the 32767th; it is removed
// again outside the timing, and its ID handed back.
void BM_AddNewTask(benchmark::State& state) {
    TempDatabase db;
    fill(db, 32766);
    ManualClock clock;
    ScriptedMessageBoxes boxes;
    velmora::clsTasks tasks(db.directory(), clock, boxes);
    for (auto _ : state) {
        tasks.addNewTask();
        state.PauseTiming();
        if (tasks.Count() != 32767 || !boxes.shown.empty()) {
            const std::string why =
                "add failed: count " + std::to_string(tasks.Count()) + " " +
                (boxes.shown.empty() ? std::string() : boxes.shown[0].text.toStdString());
            state.SkipWithError(why.c_str());
            break;
        }
        db.exec(
            QStringLiteral("DELETE FROM TBL_TASKS WHERE ID = (SELECT MAX(ID) FROM TBL_TASKS); "
                           "UPDATE sqlite_sequence SET seq = seq - 1 WHERE name = 'TBL_TASKS';"));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddNewTask)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
