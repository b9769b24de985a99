// SPDX-License-Identifier: GPL-3.0-or-later
// The date parser over the texts the minute check reads: dates, times,
// date-times and texts that are no date. Reports the time per text and the
// heap allocations per pass (expected: none).
#include "allocationcounter.h"
#include "platform/datetime.h"

#include <benchmark/benchmark.h>

#include <QStringView>

namespace {

const char16_t* const Texts[] = {
    u"17.12.2007",      u"1.2.08",     u"09:00",      u"9:30",     u"17.12.2007 09:00",
    u" 09:00",          u"23:59",      u"01.02.2008", u"",         u"abc",
    u"99:00",           u"31.02.2026", u"12.05.",     u"5.6.2008", u"00:00",
    u"17.12.2007 9:05",
};
constexpr int Count = static_cast<int>(std::size(Texts));

// Time per text, and the heap allocations of one pass over all texts made
// outside the timed loop (the benchmark library allocates inside it).
template <typename F>
void report(benchmark::State& state, const QStringView (&views)[Count], F&& parse) {
    state.counters["per_text"] = benchmark::Counter(
        Count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    const long before = velmora::testing::allocationCount();
    for (QStringView v : views) benchmark::DoNotOptimize(parse(v));
    state.counters["allocs_per_pass"] =
        static_cast<double>(velmora::testing::allocationCount() - before);
}

void BM_AcceptsDateText(benchmark::State& state) {
    QStringView views[Count];
    for (int i = 0; i < Count; ++i) views[i] = QStringView(Texts[i]);
    for (auto _ : state) {
        for (QStringView v : views) benchmark::DoNotOptimize(velmora::acceptsDateText(v));
    }
    report(state, views, [](QStringView v) { return velmora::acceptsDateText(v); });
}
BENCHMARK(BM_AcceptsDateText);

void BM_ParseDateText(benchmark::State& state) {
    QStringView views[Count];
    for (int i = 0; i < Count; ++i) views[i] = QStringView(Texts[i]);
    for (auto _ : state) {
        for (QStringView v : views) benchmark::DoNotOptimize(velmora::parseDateText(v));
    }
    report(state, views, [](QStringView v) { return velmora::parseDateText(v); });
}
BENCHMARK(BM_ParseDateText);

}  // namespace

BENCHMARK_MAIN();
