#include "tasks/nextrun.h"

#include "platform/clockgaps.h"
#include "tasks/clstask.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace velmora {

namespace {

// All counting is in minute numbers: a wall time's seconds since day zero
// divided by 60, rounded down (the minute boundaries of the span).
constexpr std::int64_t kDay = 1440;
constexpr std::int64_t kWeek = 7 * kDay;
constexpr std::int64_t kLastMinute = kDay - 1;
constexpr std::int64_t kSpanMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kSpanMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kEndless = std::numeric_limits<std::int64_t>::max() / 4;

constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}
constexpr std::int64_t floorMod(std::int64_t a, std::int64_t b) {
    return a - floorDiv(a, b) * b;
}
constexpr std::int64_t ceilDiv(std::int64_t a, std::int64_t b) {
    return -floorDiv(-a, b);
}

// The smallest k >= 0 with l <= (a * k) mod m <= r, for 0 <= a < m and
// 0 <= l <= r < m; -1 when there is none. Euclid's steps on (a, m).
std::int64_t firstMultipleIn(std::int64_t a, std::int64_t m, std::int64_t l, std::int64_t r) {
    if (l == 0) return 0;
    a %= m;
    if (a == 0) return -1;
    const std::int64_t k = ceilDiv(l, a);
    if (a * k <= r) return k;
    // No multiple of a lies in [l, r]. a*k - m*y lands in [l, r] exactly when
    // (m*y) mod a lies in [(-r) mod a, (-l) mod a]: find the least such y.
    const std::int64_t y = firstMultipleIn(m % a, a, a - r % a, a - l % a);
    if (y < 0) return -1;
    return ceilDiv(l + m * y, a);
}

// A grid of firing minutes: every minute when `every` is 0, else the minutes
// whose span from `anchor` is a multiple of `every` and fits in 32 bits (the
// check fails on a span that does not, and fires nothing).
struct Grid {
    std::int64_t anchor = 0;
    std::int64_t every = 0;
};

// The first minute of [lo, hi] on the grid.
std::optional<std::int64_t> firstOnGrid(std::int64_t lo, std::int64_t hi, const Grid& g) {
    if (g.every > 0) {
        lo = std::max(lo, g.anchor + kSpanMin);
        hi = std::min(hi, g.anchor + kSpanMax);
    }
    if (lo > hi) return std::nullopt;
    if (g.every == 0) return lo;
    const std::int64_t n = lo + floorMod(g.anchor - lo, g.every);
    if (n > hi) return std::nullopt;
    return n;
}

// The first minute on the grid in the window [first, last] (minutes of the
// day) of the days day0, day0 + 7, day0 + 14 ..., at or after `from`.
std::optional<std::int64_t> firstWeekly(std::int64_t day0, std::int64_t first, std::int64_t last,
                                        std::int64_t from, const Grid& g) {
    if (const auto n = firstOnGrid(std::max(from, day0 * kDay + first), day0 * kDay + last, g))
        return n;
    // The later weeks, whose windows are whole.
    const std::int64_t base = (day0 + 7) * kDay + first;
    const std::int64_t width = last - first;
    if (g.every == 0) return base;
    if (base + width > g.anchor + kSpanMax) return std::nullopt;
    if (base < g.anchor + kSpanMin) {
        // Far before the anchor: no span fits there; start where spans do.
        const std::int64_t start = g.anchor + kSpanMin;
        const std::int64_t day = floorDiv(start, kDay);
        const std::int64_t next = day + floorMod(day0 - day, 7);
        return firstWeekly(next, first, last, start, g);
    }
    // Week k holds a grid minute when (anchor - base - k * week) mod every
    // is at most the window's width.
    const std::int64_t m = g.every;
    const std::int64_t b = floorMod(g.anchor - base, m);
    std::int64_t k = 0;
    if (b > width) {
        k = firstMultipleIn(floorMod(-kWeek, m), m, m - b, m - b + width);
        if (k < 0) return std::nullopt;
    }
    const std::int64_t start = base + k * kWeek;
    const std::int64_t n = start + floorMod(g.anchor - start, m);
    if (n > g.anchor + kSpanMax) return std::nullopt;
    return n;
}

// The first firing minute at or after minute `from` on a clock without gaps.
std::optional<std::int64_t> firstFiring(clsTask& task, std::int64_t from) {
    const std::int16_t type = task.TYPE_();
    if (type < TypeOnDate || type > TypeFromDate) return std::nullopt;  // never due

    std::optional<DateTime> date;
    if (type == TypeOnDate || type == TypeFromDate) {
        date = task.parsedDATE_();
        if (!date) return std::nullopt;  // an empty date text is never due
    }
    std::int16_t weekday = 0;
    if (type == TypeOnWeekday) {
        weekday = task.WDAY_();
        if (weekday < 1 || weekday > 7) return std::nullopt;
    }
    const DateTime time = task.parsedTIME_();

    // The minutes of a day in which the task, when due by its date, fires:
    // from its time of day on (the time test); a once-only task only in the
    // minute that equals its time to the second.
    const std::int64_t dueFrom = std::max<std::int64_t>(0, ceilDiv(time.seconds(), 60));
    std::int64_t first = dueFrom;
    std::int64_t last = kLastMinute;
    Grid grid;
    const bool once = task.CYCL_() == CycleOnce;
    if (once) {
        if (time.seconds() < 0 || time.seconds() % 60 != 0 || time.seconds() / 60 > kLastMinute)
            return std::nullopt;
        first = last = time.seconds() / 60;
    } else {
        grid.every = task.FREQ_();
    }
    // The anchor: the task's date (today for a daily task) at its time of
    // day; a weekday task's is its time on day zero.
    const std::int64_t timeOfDay = floorDiv(time.timePart().seconds(), 60);
    const std::int64_t fromDay = floorDiv(from, kDay);
    switch (type) {
        case TypeOnDate: {
            // Due only on the day the date names (a date with a time of
            // day of its own is never today).
            if (*date != date->datePart() || dueFrom > kLastMinute) return std::nullopt;
            const std::int64_t day = date->days();
            grid.anchor = day * kDay + timeOfDay;
            return firstOnGrid(std::max(from, day * kDay + first), day * kDay + last, grid);
        }
        case TypeOnWeekday: {
            if (dueFrom > kLastMinute) return std::nullopt;
            grid.anchor = floorDiv(time.seconds(), 60);
            const int fromWeekday = DateTime::fromSeconds(fromDay * 86400).weekdayFromMonday();
            const std::int64_t day0 = fromDay + floorMod(weekday - fromWeekday, 7);
            return firstWeekly(day0, first, last, from, grid);
        }
        case TypeDaily: {
            if (dueFrom > kLastMinute) return std::nullopt;
            // The anchor moves with the day, so every day is the same: today
            // from `from` on, else tomorrow.
            for (std::int64_t day = fromDay; day <= fromDay + 1; ++day) {
                grid.anchor = day * kDay + timeOfDay;
                if (const auto n =
                        firstOnGrid(std::max(from, day * kDay + first), day * kDay + last, grid))
                    return n;
            }
            return std::nullopt;
        }
        default: {  // TypeFromDate
            const std::int64_t day = date->days();
            grid.anchor = day * kDay + timeOfDay;
            // Its first day, when the date has no time of day of its own:
            // due from the task's time on.
            if (*date == date->datePart() && dueFrom <= kLastMinute) {
                if (const auto n =
                        firstOnGrid(std::max(from, day * kDay + first), day * kDay + last, grid))
                    return n;
            }
            // Every later day: due in every check, so a once-only task fires
            // at its time and a periodic one on its grid around the clock.
            const std::int64_t start = std::max(from, (day + 1) * kDay);
            if (once) {
                std::int64_t d = floorDiv(start, kDay);
                if (d * kDay + first < start) ++d;
                return d * kDay + first;
            }
            return firstOnGrid(start, kEndless, grid);
        }
    }
}

}  // namespace

std::optional<DateTime> nextRun(clsTask& task, DateTime from) {
    static const SystemClockGaps systemGaps;
    return nextRun(task, from, systemGaps);
}

std::optional<DateTime> nextRun(clsTask& task, DateTime from, const ClockGaps& gaps) {
    std::int64_t minute = ceilDiv(from.seconds(), 60);
    for (;;) {
        const std::optional<std::int64_t> n = firstFiring(task, minute);
        if (!n) return std::nullopt;
        const DateTime at = DateTime::fromSeconds(*n * 60);
        const std::optional<ClockGap> gap = gaps.gapAt(at);
        if (!gap) return at;
        // The clock jumps over this minute: look on from the first one it shows.
        minute = ceilDiv(gap->end.seconds(), 60);
    }
}

}  // namespace velmora
