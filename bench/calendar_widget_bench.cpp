// SPDX-License-Identifier: GPL-3.0-or-later
// The month calendar of «Задачи» over a full table: counting the shown
// month's marks and drawing it, for 32767 tasks of which a quarter repeat by
// a rule; and one day's tooltip (every task asked about that day).
#include "fakes.h"
#include "tasks/clstask.h"
#include "tasks/clstasks.h"
#include "tasks/weekdaynames.h"
#include "ui/frmtasks.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QTextCharFormat>

#include <memory>

namespace velmora {
namespace {

using testing::ManualClock;
using testing::ScriptedMessageBoxes;
using testing::TempDatabase;

constexpr int Tasks = 32767;

// A user's month: once-only tasks on the days of December 2007, weekday
// tasks, daily reminders and some that repeat every few hours; every fourth
// one repeats by a rule (monthly on a day, on weekdays, on the last Friday,
// yearly), a tenth of those every 30 minutes through its day.
void fillTable(const TempDatabase& db) {
    db.exec(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                "INSERT INTO TBL_TASKS (TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) "
                "SELECT CASE WHEN i % 4 = 0 THEN 3 ELSE i % 3 END, "
                "printf('%02d.12.2007', 1 + i % 31), printf('%02d:%02d', 7 + i % 14, i % 60), "
                "CASE WHEN i % 40 = 0 OR i % 13 = 1 THEN 0 ELSE 1 END, "
                "CASE WHEN i % 40 = 0 THEN 30 WHEN i % 13 = 1 THEN 180 ELSE 0 END, "
                "1 + i % 7, 'задача ' || i, '' FROM n")
                .arg(Tasks));
}

const char* const Rules[] = {"FREQ=MONTHLY;BYMONTHDAY=31", "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR",
                             "FREQ=MONTHLY;BYDAY=-1FR", "FREQ=YEARLY", "FREQ=WEEKLY;INTERVAL=2"};

struct Window {
    explicit Window(bool rules) {
        fillTable(db);
        tasks = std::make_unique<clsTasks>(db.directory(), clock, boxes);
        tasks->Load();
        for (const auto& t : tasks->all()) {
            if (rules && t->TYPE_() == TypeFromDate)
                t->setRule(QString::fromLatin1(Rules[t->ID % 5]), QStringLiteral("20071224"));
        }
        form = std::make_unique<frmTasks>(*tasks, clock, boxes);
        form->show();
        form->setCalendarShown(true);
    }
    ManualClock clock{DateTime::fromParts(2007, 12, 1, 0, 0, 30)};
    ScriptedMessageBoxes boxes;
    TempDatabase db;
    std::unique_ptr<clsTasks> tasks;
    std::unique_ptr<frmTasks> form;
};

bool quiet(benchmark::State& state, const Window& w) {
    if (!w.boxes.shown.empty()) {
        state.SkipWithError(w.boxes.shown.front().text.toStdString().c_str());
        return false;
    }
    if (w.tasks->Count() != Tasks) {
        state.SkipWithError("not every task was read");
        return false;
    }
    return true;
}

// The month counted and drawn, as after every change to the tasks; with a
// quarter of the tasks repeating by a rule (state.range(0) 1), or those
// quarter repeating daily from their date instead (0), for comparison.
void BM_CalendarMonth_32767(benchmark::State& state) {
    Window w(state.range(0) == 1);
    if (!quiet(state, w)) return;
    int bold = 0;
    for (int d = 1; d <= 31; ++d)
        bold += w.form->calendar()->dateTextFormat(QDate(2007, 12, d)).fontWeight() == QFont::Bold;
    if (bold < 28) state.SkipWithError("the month should be nearly all bold");
    for (auto _ : state) {
        w.form->refreshCalendar();
        w.form->calendar()->repaint();
    }
}
BENCHMARK(BM_CalendarMonth_32767)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// One day's tooltip (and so the day's lines): every task asked about the day.
void BM_CalendarDay_32767(benchmark::State& state) {
    Window w(true);
    if (!quiet(state, w)) return;
    for (auto _ : state) benchmark::DoNotOptimize(w.form->calendarToolTip(QDate(2007, 12, 14)));
}
BENCHMARK(BM_CalendarDay_32767)->Unit(benchmark::kMillisecond);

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
