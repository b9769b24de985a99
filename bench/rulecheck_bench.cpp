// SPDX-License-Identifier: GPL-3.0-or-later
// The minute check and the next runs over a full table of tasks of which a
// quarter repeat by a rule of the calendar standard.
#include "fakes.h"
#include "platform/clockgaps.h"
#include "scheduler/taskcheck.h"
#include "scheduler/tasksource.h"
#include "taskmix.h"
#include "tasks/nextrun.h"

#include <benchmark/benchmark.h>

namespace velmora {
namespace {

// The rules people ask for, none due at noon on Monday 17 December 2007.
struct RuleSpec {
    const char* rule;
    const char* date;
    const char* time;
    std::int16_t cycl;
    std::int16_t freq;
};
constexpr RuleSpec Rules[] = {
    {"FREQ=MONTHLY;BYMONTHDAY=-1", "31.01.2007", "10:00", CycleOnce, 0},
    {"FREQ=MONTHLY;BYMONTHDAY=1", "01.01.2007", "09:00", CycleOnce, 0},
    {"FREQ=MONTHLY;BYDAY=2TU", "09.01.2007", "18:00", CycleOnce, 0},
    {"FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=8", "08.03.2007", "08:00", CycleOnce, 0},
    {"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE", "01.01.2007", "07:00", CycleOnce, 0},
    {"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", "01.01.2007", "21:00", CyclePeriodic, 30},
    {"FREQ=DAILY;INTERVAL=3", "02.01.2007", "11:00", CyclePeriodic, 0},
    {"FREQ=WEEKLY;BYDAY=TH;COUNT=10", "06.12.2007", "18:00", CycleOnce, 0},
    {"FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1", "31.01.2007", "17:00", CycleOnce, 0},
};

// makeTaskMix's tasks (every tenth one firing when withFiring), every
// fourth made a rule task.
std::vector<std::shared_ptr<clsTask>> makeTasks(const Clock& clock, bool withFiring) {
    auto tasks = testing::makeTaskMix(clock, 32767, withFiring);
    for (std::size_t i = 0; i < tasks.size(); i += 4) {
        if (withFiring && i % 10 == 0) continue;
        clsTask& t = *tasks[i];
        const RuleSpec& r = Rules[(i / 4) % std::size(Rules)];
        t.TYPE_(TypeFromDate);
        t.DATE_(QString::fromUtf8(r.date));
        t.TIME_(QString::fromUtf8(r.time));
        t.CYCL_(r.cycl);
        t.FREQ_(r.freq);
        t.setRule(QString::fromUtf8(r.rule), QString());
    }
    return tasks;
}

struct Checker {
    explicit Checker(bool withFiring)
        : clock(DateTime::fromParts(2007, 12, 17, 12, 0, 0)),
          tasks(makeTasks(clock, withFiring)),
          source(tasks),
          check(source, clock, starter, random) {
        check.displayBalloon = [](const QString&, const QString&, std::int32_t) {};
    }
    testing::ManualClock clock;
    testing::RecordingProgramStarter starter;
    testing::ScriptedRandom random;
    std::vector<std::shared_ptr<clsTask>> tasks;
    TaskListSource source;
    TaskCheck check;
};

// A minute in which no rule task fires: each rule task's kept next firing
// is compared with the minute.
void runSteady(benchmark::State& state, bool withFiring) {
    Checker c(withFiring);
    c.check.CheckTasks(c.clock.now());  // the cursors and the readers settle
    for (auto _ : state) {
        c.check.CheckTasks(c.clock.now());
        benchmark::DoNotOptimize(c.check.balloonText().size());
    }
}
void BM_CheckTasks_QuarterRules_NoneDue(benchmark::State& state) {
    runSteady(state, false);
}
void BM_CheckTasks_QuarterRules_OneInTenFires(benchmark::State& state) {
    runSteady(state, true);
}

// The clock set to another day every check (a clock set by hand, a resume
// after long): every rule task looks for its next firing again.
void BM_CheckTasks_QuarterRules_EveryCheckAJump(benchmark::State& state) {
    Checker c(false);
    const DateTime days[] = {DateTime::fromParts(2007, 12, 17, 12, 0, 0),
                             DateTime::fromParts(2008, 6, 17, 12, 0, 0)};
    int i = 0;
    for (auto _ : state) {
        c.check.CheckTasks(days[i++ % 2]);
        benchmark::DoNotOptimize(c.check.balloonText().size());
    }
}

// The next run of every task, as the list, the tooltip and --next ask it.
void BM_NextRun_QuarterRules_FullTable(benchmark::State& state) {
    testing::ManualClock clock(DateTime::fromParts(2007, 12, 17, 12, 0, 0));
    const auto tasks = makeTasks(clock, false);
    const SystemClockGaps gaps;
    const DateTime from = clock.now();
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (const auto& t : tasks) {
            if (const auto next = nextRun(*t, from, gaps)) sum += next->seconds();
        }
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_CheckTasks_QuarterRules_NoneDue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckTasks_QuarterRules_OneInTenFires)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckTasks_QuarterRules_EveryCheckAJump)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextRun_QuarterRules_FullTable)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
