// SPDX-License-Identifier: GPL-3.0-or-later
// The minute check over a full table of tasks.
#include "allocationcounter.h"
#include "fakes.h"
#include "scheduler/taskcheck.h"
#include "scheduler/tasksource.h"
#include "taskmix.h"

#include <benchmark/benchmark.h>

namespace velmora {
namespace {

// Times repeated task checks over a table of 32767 tasks, built once before the timed loop with or
// without firing tasks. The clock is set to noon on 17 December 2007 and not moved here, so the
// passes ask about the same minute. The two benchmarks differ only in the flag they hand to this
// shared body.
void runChecks(benchmark::State& state, bool withFiring) {
    testing::ManualClock clock(DateTime::fromParts(2007, 12, 17, 12, 0, 0));
    testing::RecordingProgramStarter starter;
    testing::ScriptedRandom random;
    std::size_t balloonSize = 0;
    const auto tasks = testing::makeTaskMix(clock, 32767, withFiring);
    const TaskListSource source(tasks);
    TaskCheck check(source, clock, starter, random);
    check.displayBalloon = [&](const QString&, const QString& text, std::int32_t) {
        balloonSize = static_cast<std::size_t>(text.size());
    };
    check.CheckTasks(clock.now());  // the readers' corrections settle

    long long allocations = 0;
    for (auto _ : state) {
        const long long before = testing::allocationCount();
        check.CheckTasks(clock.now());
        // Only the difference around the check is summed, which keeps allocations made elsewhere
        // in the loop out of the average.
        allocations += testing::allocationCount() - before;
        benchmark::DoNotOptimize(balloonSize);
    }
    // Without active counting, the counter is left out rather than reported as a misleading zero.
    if (testing::allocationCounting())
        state.counters["allocs_per_check"] = benchmark::Counter(
            static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    // Holds the length in UTF-16 units of the last balloon text, or 0 if none was shown.
    state.counters["balloon_chars"] = static_cast<double>(balloonSize);
}

void BM_CheckTasks_OneInTenFires(benchmark::State& state) {
    runChecks(state, true);
}
void BM_CheckTasks_NoneDue(benchmark::State& state) {
    runChecks(state, false);
}

BENCHMARK(BM_CheckTasks_OneInTenFires)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckTasks_NoneDue)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
