// SPDX-License-Identifier: GPL-3.0-or-later
// The next run of every task of a full table, as the list and the command
// line ask for it.
#include "fakes.h"
#include "platform/clockgaps.h"
#include "tasks/clstask.h"
#include "tasks/nextrun.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace velmora {
namespace {

// 32767 tasks of every type and repeat mode, with intervals up to the
// largest, weekday grids among them that miss for weeks.
std::vector<std::shared_ptr<clsTask>> makeTasks(const Clock& clock) {
    std::mt19937 rng(32767);
    std::uniform_int_distribution<int> minute(0, 1439);
    std::uniform_int_distribution<int> day(-20, 20);
    std::uniform_int_distribution<int> freq(0, 32767);
    std::vector<std::shared_ptr<clsTask>> tasks;
    for (int i = 0; i < 32767; ++i) {
        auto t = std::make_shared<clsTask>(clock);
        const int m = minute(rng);
        t->TYPE_(static_cast<std::int16_t>(i % 4));
        t->DATE_(shortDateText(
            DateTime::fromSeconds(clock.today().seconds() + std::int64_t{day(rng)} * 86400)));
        t->TIME_(twoDigits(m / 60) + QLatin1Char(':') + twoDigits(m % 60));
        t->CYCL_(static_cast<std::int16_t>(i % 3 == 0 ? CycleOnce : CyclePeriodic));
        t->FREQ_(static_cast<std::int16_t>(i % 5 == 0 ? freq(rng) : i % 61));
        t->WDAY_(static_cast<std::int16_t>(1 + i % 7));
        t->TEXT_(QStringLiteral("Сообщение"));
        tasks.push_back(std::move(t));
    }
    return tasks;
}

void BM_NextRun_FullTable(benchmark::State& state) {
    testing::ManualClock clock(DateTime::fromParts(2007, 12, 17, 12, 0, 0));
    const auto tasks = makeTasks(clock);
    const DateTime from = clock.now();
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (const auto& t : tasks) {
            if (const auto next = nextRun(*t, from)) sum += next->seconds();
        }
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_NextRun_FullTable)->Unit(benchmark::kMillisecond);

// The dearest single ask: a once-only daily task at a time with seconds,
// which only the catch-up after a jump of the clock fires, against a zone
// whose gaps are not yet known, so the gaps of the years ahead are looked
// up first (as for the first tooltip of such a task).
void BM_NextRun_TimeWithSecondsFirstAsk(benchmark::State& state) {
    testing::ManualClock clock(DateTime::fromParts(2007, 12, 17, 12, 0, 0));
    clsTask task(clock);
    task.TYPE_(TypeDaily);
    task.TIME_(QStringLiteral("14:30:15"));
    task.CYCL_(CycleOnce);
    for (auto _ : state) {
        const SystemClockGaps gaps;
        benchmark::DoNotOptimize(nextRun(task, clock.now(), gaps));
    }
}

BENCHMARK(BM_NextRun_TimeWithSecondsFirstAsk)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
