// SPDX-License-Identifier: GPL-3.0-or-later
// The task list window with a full table: refreshing 32767 rows, and the add
// command (insert, reload, refresh) on a table of 32766 rows.
#include "fakes.h"
#include "tasks/clstasks.h"
#include "tasks/weekdaynames.h"
#include "ui/frmtasks.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>

#include <memory>
#include <string>

namespace velmora {
namespace {

using testing::ManualClock;
using testing::ScriptedMessageBoxes;
using testing::TempDatabase;

// count rows of every schedule type, repeat mode and action, oldest first.
void fillTable(const TempDatabase& db, int count) {
    db.exec(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                "INSERT INTO TBL_TASKS (TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) "
                "SELECT i % 4, '12.05.2008', printf('%02d:%02d', i % 24, i % 60), i % 2, "
                "15, 1 + i % 7, CASE WHEN i % 3 THEN 'message ' || i ELSE '' END, "
                "CASE WHEN i % 5 = 0 THEN 'xterm -e top' ELSE '' END FROM n")
                .arg(count));
}

struct Window {
    explicit Window(int rows) {
        fillTable(db, rows);
        tasks = std::make_unique<clsTasks>(db.directory(), clock, boxes);
        tasks->Load();
        form = std::make_unique<frmTasks>(*tasks, clock, boxes);
    }
    ManualClock clock;
    ScriptedMessageBoxes boxes;
    TempDatabase db;
    std::unique_ptr<clsTasks> tasks;
    std::unique_ptr<frmTasks> form;
};

// False (and the benchmark marked failed) when a box was shown or the count is off.
bool quiet(benchmark::State& state, const Window& w, int rows) {
    if (!w.boxes.shown.empty()) {
        state.SkipWithError(w.boxes.shown.front().text.toStdString().c_str());
        return false;
    }
    if (w.tasks->Count() != rows) {
        state.SkipWithError(("task count " + std::to_string(w.tasks->Count())).c_str());
        return false;
    }
    return true;
}

// Every row rewritten in place (the usual refresh after a command).
void BM_RefreshList_32767(benchmark::State& state) {
    Window w(32767);
    if (!quiet(state, w, 32767)) return;
    for (auto _ : state) w.form->RefreshList();
    quiet(state, w, 32767);
}
BENCHMARK(BM_RefreshList_32767)->Unit(benchmark::kMillisecond);

// The first fill: every row appended.
void BM_RefreshList_32767_FromEmpty(benchmark::State& state) {
    Window w(32767);
    for (auto _ : state) {
        state.PauseTiming();
        w.form.reset();
        w.tasks = std::make_unique<clsTasks>(w.db.directory(), w.clock, w.boxes);
        w.form = std::make_unique<frmTasks>(*w.tasks, w.clock, w.boxes);
        w.tasks->Load();
        state.ResumeTiming();
        w.form->RefreshList();
    }
    quiet(state, w, 32767);
}
BENCHMARK(BM_RefreshList_32767_FromEmpty)->Unit(benchmark::kMillisecond);

// The add command on a table of 32766 rows: insert, reload of 32767, refresh.
// Between iterations the new row is taken out again, untimed.
void BM_AddCommand_32766(benchmark::State& state) {
    Window w(32766);
    QAction* add = w.form->button(QStringLiteral("btnAdd"));
    for (auto _ : state) {
        w.form->Toolbar_ButtonClick(add);
        state.PauseTiming();
        if (!quiet(state, w, 32767)) break;
        // IDs above 32767 do not load, so the key is handed out again.
        w.db.exec(
            QStringLiteral("DELETE FROM TBL_TASKS WHERE ID = (SELECT MAX(ID) FROM TBL_TASKS); "
                           "UPDATE sqlite_sequence SET seq = 32766 WHERE name = 'TBL_TASKS'"));
        w.tasks->Load();
        w.form->RefreshList();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddCommand_32766)->Unit(benchmark::kMillisecond);

// For comparison: the reload alone that the add command includes.
void BM_Load_32767(benchmark::State& state) {
    Window w(32767);
    for (auto _ : state) w.tasks->Load();
    quiet(state, w, 32767);
}
BENCHMARK(BM_Load_32767)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    velmora::fillWeekdayNames();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
