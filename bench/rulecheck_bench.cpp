// SPDX-License-Identifier: GPL-3.0-or-later
// The minute check and the next runs over a full table of tasks of which a
// quarter repeat by a rule of the calendar standard.
#include "fakes.h"
#include "platform/clockgaps.h"
#include "scheduler/taskcheck.h"
#include "scheduler/tasksource.h"
#include "taskmix.h"
#include "tasks/nextrun.h"
#include "tasks/repeatrule.h"

#include <benchmark/benchmark.h>

#include <optional>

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

// (The benchmarks that make their tasks again for each check run a fixed
// number of checks: the making is not measured but takes its time.)
// The first check after a load: every task read afresh (new objects, new
// cursors), the rules of the same texts as before the load.
void BM_CheckTasks_QuarterRules_FirstCheckAfterALoad(benchmark::State& state) {
    std::optional<Checker> c;
    c.emplace(false);
    c->check.CheckTasks(c->clock.now());
    for (auto _ : state) {
        state.PauseTiming();
        c.reset();
        c.emplace(false);
        state.ResumeTiming();
        c->check.CheckTasks(c->clock.now());
        benchmark::DoNotOptimize(c->check.balloonText().size());
    }
}

// Tasks imported from a calendar: 15000 rule tasks of a rule whose days
// seldom come (Friday the 13th of February, from 1970: libical searches long
// for each occurrence); with rules false, 15000 plain tasks of every type
// instead. The goal: the check with the rule tasks within twice the check
// with the plain ones.
constexpr int SparseRuleTasks = 15000;
std::vector<std::shared_ptr<clsTask>> makeSparse(const Clock& clock, bool rules) {
    auto tasks = testing::makeTaskMix(clock, SparseRuleTasks, false);
    if (!rules) return tasks;
    for (const auto& t : tasks) {
        t->TYPE_(TypeFromDate);
        t->DATE_(QStringLiteral("13.02.1970"));
        t->TIME_(QStringLiteral("09:00"));
        t->CYCL_(CycleOnce);
        t->setRule(QStringLiteral("FREQ=DAILY;BYMONTHDAY=13;BYDAY=FR;BYMONTH=2"), QString());
    }
    return tasks;
}

void runSparse(benchmark::State& state, bool rules, bool afterLoad) {
    testing::ManualClock clock(DateTime::fromParts(2027, 1, 4, 12, 0, 0));
    testing::RecordingProgramStarter starter;
    testing::ScriptedRandom random;
    auto tasks = makeSparse(clock, rules);
    std::optional<TaskListSource> source(std::in_place, tasks);
    std::optional<TaskCheck> check(std::in_place, *source, clock, starter, random);
    check->CheckTasks(clock.now());
    for (auto _ : state) {
        if (afterLoad) {
            state.PauseTiming();
            check.reset();
            source.reset();
            tasks.clear();
            tasks = makeSparse(clock, rules);
            source.emplace(tasks);
            check.emplace(*source, clock, starter, random);
            state.ResumeTiming();
        }
        check->CheckTasks(clock.now());
        benchmark::DoNotOptimize(check->balloonText().size());
    }
}
void BM_CheckTasks_15000SparseRules(benchmark::State& state) {
    runSparse(state, true, false);
}
void BM_CheckTasks_15000SparseRules_Plain(benchmark::State& state) {
    runSparse(state, false, false);
}
void BM_CheckTasks_15000SparseRules_FirstCheckAfterALoad(benchmark::State& state) {
    runSparse(state, true, true);
}
void BM_CheckTasks_15000SparseRules_Plain_FirstCheckAfterALoad(benchmark::State& state) {
    runSparse(state, false, true);
}

// The next run of every task with the sparse rules (--next, the list).
void BM_NextRun_15000SparseRules_FullTable(benchmark::State& state) {
    testing::ManualClock clock(DateTime::fromParts(2027, 1, 4, 12, 0, 0));
    const auto tasks = makeSparse(clock, true);
    const SystemClockGaps gaps;
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (const auto& t : tasks) {
            if (const auto next = nextRun(*t, clock.now(), gaps)) sum += next->seconds();
        }
        benchmark::DoNotOptimize(sum);
    }
}

// The same, each task's rule from a first occurrence of its own (the years
// from 1970 on), as a file of unrelated events gives them: the first ask of
// each is a search of libical's, the later ones read what it found.
void BM_NextRun_QuarterRules_OwnStarts_FirstAsk(benchmark::State& state) {
    testing::ManualClock clock(DateTime::fromParts(2007, 12, 17, 12, 0, 0));
    const SystemClockGaps gaps;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RepeatRule::forgetKept();
        auto tasks = makeTasks(clock, false);
        for (std::size_t i = 0; i < tasks.size(); i += 4)
            tasks[i]->DATE_(shortDateText(
                DateTime::fromDate(1970 + static_cast<int>((i / 4 + round) % 37), 1, 1)));
        ++round;
        state.ResumeTiming();
        std::int64_t sum = 0;
        for (const auto& t : tasks) {
            if (const auto next = nextRun(*t, clock.now(), gaps)) sum += next->seconds();
        }
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_CheckTasks_QuarterRules_NoneDue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckTasks_QuarterRules_OneInTenFires)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckTasks_QuarterRules_EveryCheckAJump)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextRun_QuarterRules_FullTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckTasks_QuarterRules_FirstCheckAfterALoad)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_CheckTasks_15000SparseRules)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckTasks_15000SparseRules_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckTasks_15000SparseRules_FirstCheckAfterALoad)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_CheckTasks_15000SparseRules_Plain_FirstCheckAfterALoad)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_NextRun_15000SparseRules_FullTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextRun_QuarterRules_OwnStarts_FirstAsk)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
