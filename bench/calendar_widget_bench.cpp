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
#include <string>

namespace velmora {
namespace {

using testing::ManualClock;
using testing::ScriptedMessageBoxes;
using testing::TempDatabase;

constexpr int Tasks = 32767;

// A user's month: once-only tasks on the days of December 2007, weekday
// tasks, daily reminders and some that repeat every few hours; every fourth
// one repeats by a rule (monthly on a day, on weekdays, on the last Friday,
// yearly), a tenth of those every 30 minutes through its day. With free
// Sundays, nothing falls on a Sunday (no daily tasks, no dates or weekday
// tasks on one): days that stay open, so every task is asked about them.
void fillTable(const TempDatabase& db, bool freeSundays) {
    const QString day = freeSundays ? QStringLiteral(
                                          "CASE WHEN (1 + i % 31) % 7 = 2 THEN 2 + i % 31 "
                                          "ELSE 1 + i % 31 END")
                                    : QStringLiteral("1 + i % 31");
    const QString type = freeSundays ? QStringLiteral("CASE WHEN i % 4 = 0 THEN 3 ELSE i % 2 END")
                                     : QStringLiteral("CASE WHEN i % 4 = 0 THEN 3 ELSE i % 3 END");
    const QString weekday = freeSundays ? QStringLiteral("1 + i % 6") : QStringLiteral("1 + i % 7");
    // Put together by hand: the printf patterns' "%02d" would read as arg's "%02".
    db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < ") +
            QString::number(Tasks) +
            QStringLiteral(") INSERT INTO TBL_TASKS (TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, "
                           "TEXT_, RUNA_) SELECT ") +
            type + QStringLiteral(", printf('%02d.12.2007', ") + day +
            QStringLiteral("), printf('%02d:%02d', 7 + i % 14, i % 60), "
                           "CASE WHEN i % 40 = 0 OR i % 13 = 1 THEN 0 ELSE 1 END, "
                           "CASE WHEN i % 40 = 0 THEN 30 WHEN i % 13 = 1 THEN 180 ELSE 0 END, ") +
            weekday + QStringLiteral(", 'задача ' || i, '' FROM n"));
}

const char* const Rules[] = {"FREQ=MONTHLY;BYMONTHDAY=31", "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR",
                             "FREQ=MONTHLY;BYDAY=-1FR", "FREQ=YEARLY", "FREQ=WEEKLY;INTERVAL=2"};

struct Window {
    Window(bool rules, bool freeSundays) {
        fillTable(db, freeSundays);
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

// The month counted and drawn, as after every change to the tasks. Arg 1:
// a quarter of the tasks repeat by a rule; 0: those quarter repeat daily
// from their date instead, for comparison; 2: a quarter rule tasks and free
// Sundays.
void BM_CalendarMonth_32767(benchmark::State& state) {
    const bool freeSundays = state.range(0) == 2;
    Window w(state.range(0) != 0, freeSundays);
    if (!quiet(state, w)) return;
    int bold = 0;
    for (int d = 1; d <= 31; ++d)
        bold += w.form->calendar()->dateTextFormat(QDate(2007, 12, d)).fontWeight() == QFont::Bold;
    if (bold != (freeSundays ? 26 : 31)) {
        state.SkipWithError(("bold days: " + std::to_string(bold)).c_str());
        return;
    }
    if (!w.form->calendar()->isVisible()) state.SkipWithError("the calendar is not shown");
    for (auto _ : state) {
        w.form->refreshCalendar();
        // Drawn for real, into a picture (the offscreen screen shows nothing).
        benchmark::DoNotOptimize(w.form->calendar()->grab());
    }
}
BENCHMARK(BM_CalendarMonth_32767)->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

// One day's tooltip (and so the day's lines): every task asked about the day.
void BM_CalendarDay_32767(benchmark::State& state) {
    Window w(true, false);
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
