// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/nextrun.h"

#include "platform/clockgaps.h"
#include "platform/numbers.h"
#include "tasks/clstask.h"
#include "tasks/rulefirings.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace velmora {

namespace {

// All counting is in minute numbers: a wall time's seconds since day zero
// divided by 60, rounded down (the minute boundaries of the span).
constexpr std::int64_t Week = 7 * MinutesPerDay;
constexpr std::int64_t LastMinute = MinutesPerDay - 1;
constexpr std::int64_t SpanMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t SpanMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t Endless = std::numeric_limits<std::int64_t>::max() / 4;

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
        lo = std::max(lo, g.anchor + SpanMin);
        hi = std::min(hi, g.anchor + SpanMax);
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
    if (const auto n = firstOnGrid(std::max(from, day0 * MinutesPerDay + first),
                                   day0 * MinutesPerDay + last, g))
        return n;
    // The later weeks, whose windows are whole.
    const std::int64_t base = (day0 + 7) * MinutesPerDay + first;
    const std::int64_t width = last - first;
    if (g.every == 0) return base;
    if (base + width > g.anchor + SpanMax) return std::nullopt;
    if (base < g.anchor + SpanMin) {
        // Far before the anchor: no span fits there; start where spans do.
        const std::int64_t start = g.anchor + SpanMin;
        const std::int64_t day = floorDiv(start, MinutesPerDay);
        const std::int64_t next = day + floorMod(day0 - day, 7);
        return firstWeekly(next, first, last, start, g);
    }
    // Week k holds a grid minute when (anchor - base - k * week) mod every
    // is at most the window's width.
    const std::int64_t m = g.every;
    const std::int64_t b = floorMod(g.anchor - base, m);
    std::int64_t k = 0;
    if (b > width) {
        k = firstMultipleIn(floorMod(-Week, m), m, m - b, m - b + width);
        if (k < 0) return std::nullopt;
    }
    const std::int64_t start = base + k * Week;
    const std::int64_t n = start + floorMod(g.anchor - start, m);
    if (n > g.anchor + SpanMax) return std::nullopt;
    return n;
}

// The first minute at or after minute `from` in which the periodic task
// fires, on a clock without gaps.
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
    // from its time of day on (the time test).
    const std::int64_t dueFrom = std::max<std::int64_t>(0, minuteFromSecond(time.seconds()));
    const std::int64_t first = dueFrom;
    const std::int64_t last = LastMinute;
    Grid grid;
    grid.every = task.FREQ_();
    // The anchor: the task's date (today for a daily task) at its time of
    // day; a weekday task's is its time on day zero.
    const std::int64_t timeOfDay = minuteOfSecond(time.timePart().seconds());
    const std::int64_t fromDay = floorDiv(from, MinutesPerDay);
    switch (type) {
        case TypeOnDate: {
            // Due only on the day the date names (a date with a time of
            // day of its own is never today).
            if (*date != date->datePart() || dueFrom > LastMinute) return std::nullopt;
            const std::int64_t day = date->days();
            grid.anchor = day * MinutesPerDay + timeOfDay;
            return firstOnGrid(std::max(from, day * MinutesPerDay + first),
                               day * MinutesPerDay + last, grid);
        }
        case TypeOnWeekday: {
            if (dueFrom > LastMinute) return std::nullopt;
            grid.anchor = minuteOfSecond(time.seconds());
            const int fromWeekday =
                DateTime::fromSeconds(fromDay * SecondsPerDay).weekdayFromMonday();
            const std::int64_t day0 = fromDay + floorMod(weekday - fromWeekday, 7);
            return firstWeekly(day0, first, last, from, grid);
        }
        case TypeDaily: {
            if (dueFrom > LastMinute) return std::nullopt;
            // The anchor moves with the day, so every day is the same: today
            // from `from` on, else tomorrow.
            for (std::int64_t day = fromDay; day <= fromDay + 1; ++day) {
                grid.anchor = day * MinutesPerDay + timeOfDay;
                if (const auto n = firstOnGrid(std::max(from, day * MinutesPerDay + first),
                                               day * MinutesPerDay + last, grid))
                    return n;
            }
            return std::nullopt;
        }
        default: {  // TypeFromDate
            const std::int64_t day = date->days();
            grid.anchor = day * MinutesPerDay + timeOfDay;
            // Its first day, when the date has no time of day of its own:
            // due from the task's time on.
            if (*date == date->datePart() && dueFrom <= LastMinute) {
                if (const auto n = firstOnGrid(std::max(from, day * MinutesPerDay + first),
                                               day * MinutesPerDay + last, grid))
                    return n;
            }
            // Every later day: due in every check, so on its grid around the
            // clock.
            const std::int64_t start = std::max(from, (day + 1) * MinutesPerDay);
            return firstOnGrid(start, Endless, grid);
        }
    }
}

// A once-only task's times: the moments (seconds since day zero) of its
// time of day on the days its due rules name, as a catch-up of skipped
// minutes reads them. The catch-up tries each skipped day with the span's
// bounds on that day as the check time (the last minute of the day, 23:59,
// on the days before the last), so a time from 00:00 to 23:59, seconds and
// all, can fire there; the regular check fires only a whole minute.
class OnceTimes {
  public:
    explicit OnceTimes(clsTask& task) {
        type_ = task.TYPE_();
        if (type_ < TypeOnDate || type_ > TypeFromDate) return;  // never due
        if (type_ == TypeOnDate || type_ == TypeFromDate) {
            const std::optional<DateTime> date = task.parsedDATE_();
            if (!date) return;  // an empty date text is never due
            if (type_ == TypeOnDate) {
                // Due on the day the date names; one with a time of day of
                // its own is never today.
                if (*date != date->datePart()) return;
                firstDay_ = date->days();
            } else {
                // Due on every day from the first whose midnight is not
                // before the date.
                firstDay_ = ceilDiv(date->seconds(), SecondsPerDay);
            }
        }
        if (type_ == TypeOnWeekday) {
            weekday_ = task.WDAY_();
            if (weekday_ < 1 || weekday_ > 7) return;
        }
        time_ = task.parsedTIME_().seconds();
        valid_ = time_ >= 0 && time_ <= minuteStartSecond(LastMinute);
    }

    bool valid() const { return valid_; }
    bool wholeMinute() const { return minuteStartSecond(minuteOfSecond(time_)) == time_; }

    // The first of its moments at or after the second `s`.
    std::optional<std::int64_t> next(std::int64_t s) const {
        if (!valid_) return std::nullopt;
        std::int64_t day = floorDiv(s, SecondsPerDay);
        if (day * SecondsPerDay + time_ < s) ++day;
        switch (type_) {
            case TypeOnDate:
                if (day > firstDay_) return std::nullopt;
                day = firstDay_;
                break;
            case TypeOnWeekday: {
                const int weekday = DateTime::fromSeconds(day * SecondsPerDay).weekdayFromMonday();
                day += floorMod(weekday_ - weekday, 7);
                break;
            }
            case TypeFromDate:
                day = std::max(day, firstDay_);
                break;
            default:  // TypeDaily
                break;
        }
        return day * SecondsPerDay + time_;
    }

  private:
    std::int16_t type_ = 0;
    std::int64_t firstDay_ = 0;
    std::int16_t weekday_ = 0;
    std::int64_t time_ = 0;
    bool valid_ = false;
};

// Minutes the local clock jumps over, as the minute gate meets them: a run
// of skipped minutes, and the minute of the first check after it, which
// catches up the once-only tasks of the run's last 24 hours.
struct MissedRun {
    std::int64_t first;  // the first minute skipped
    std::int64_t check;  // the first minute checked again; the run ends before it

    // The first minute the catch-up covers, as the gate sets it.
    std::int64_t caughtUpFrom() const { return std::max(first, check - CatchUpMinutes + 1); }
};

MissedRun runOf(const ClockGap& gap) {
    // A minute the clock shows any second of is checked (at its second 0);
    // one the gap covers whole is skipped.
    return {minuteFromSecond(gap.begin.seconds()), minuteOfSecond(gap.end.seconds())};
}

// The run the minute belongs to, when the clock skips it.
std::optional<MissedRun> missedRunAt(const ClockGaps& gaps, std::int64_t minute) {
    const std::optional<ClockGap> gap = gaps.gapAt(DateTime::fromMinuteNumber(minute));
    if (!gap) return std::nullopt;
    const MissedRun run = runOf(*gap);
    if (minute >= run.check) return std::nullopt;  // shown for its later seconds
    return run;
}

// Whether the check after the run catches the task up: one of its moments
// lies between second 0 of the first minute caught up and second 0 of the
// last one skipped, as the catch-up's time test reads them.
bool caughtUp(const OnceTimes& times, const MissedRun& run) {
    const std::optional<std::int64_t> t = times.next(minuteStartSecond(run.caughtUpFrom()));
    return t && *t <= minuteStartSecond(run.check - 1);
}

// A calendar repeats after 28 years, and so do the rules by which a zone
// puts its clock forward: a gap that has not caught a time of day by then
// never will.
constexpr std::int64_t GapHorizonMinutes = 28 * 366 * MinutesPerDay;

// The first check at or after minute `from` that fires the once-only task:
// the regular check at its time, or the first check after a run of skipped
// minutes that holds it, which fires it in its catch-up.
struct OnceFiring {
    std::int64_t minute;
    bool caughtUp;
};

std::optional<OnceFiring> firstOnceFiring(clsTask& task, std::int64_t from, const ClockGaps& gaps) {
    const OnceTimes times(task);
    if (!times.valid()) return std::nullopt;
    // A run that `from` ends or lies in: the check after it also catches up
    // its minutes before `from`.
    std::int64_t minute = from;
    if (const auto run = missedRunAt(gaps, from - 1)) {
        if (caughtUp(times, *run)) return OnceFiring{run->check, true};
        minute = run->check;
    }
    if (!times.wholeMinute()) {
        // Never fired by the regular check, only by a catch-up.
        const DateTime until = DateTime::fromMinuteNumber(minute + GapHorizonMinutes);
        for (std::int64_t after = minuteStartSecond(minute);;) {
            const std::optional<ClockGap> gap = gaps.nextGap(DateTime::fromSeconds(after), until);
            if (!gap) return std::nullopt;
            if (caughtUp(times, runOf(*gap))) return OnceFiring{runOf(*gap).check, true};
            after = gap->end.seconds();
        }
    }
    for (;;) {
        const std::optional<std::int64_t> t = times.next(minuteStartSecond(minute));
        if (!t) return std::nullopt;
        const std::int64_t at = minuteOfSecond(*t);
        const std::optional<MissedRun> run = missedRunAt(gaps, at);
        if (!run) return OnceFiring{at, false};
        if (at >= run->caughtUpFrom()) return OnceFiring{run->check, true};
        // Skipped more than 24 hours before the check after it: lost.
        minute = at + 1;
    }
}

// The first check at or after minute `from` that fires the task with a
// repeat rule: a firing minute the clock shows, or the first check after a
// run of skipped minutes that holds an occurrence, which catches it up
// (a repeat after an occurrence that the clock skips is lost, as a
// periodic task's grid minute is).
std::optional<NextFiring> ruleNextFiring(clsTask& task, std::int64_t from, const ClockGaps& gaps) {
    std::int64_t minute = from;
    if (const auto run = missedRunAt(gaps, from - 1)) {
        if (ruleOccurrenceIn(task, run->caughtUpFrom(), run->check - 1))
            return NextFiring{DateTime::fromMinuteNumber(run->check), true};
        minute = std::max(minute, run->check);
    }
    for (;;) {
        const std::optional<RuleFiring> f = firstRuleFiring(task, minute);
        if (!f) return std::nullopt;
        const std::optional<MissedRun> run = missedRunAt(gaps, f->minute);
        if (!run) return NextFiring{DateTime::fromMinuteNumber(f->minute), false};
        if (ruleOccurrenceIn(task, std::max(f->minute, run->caughtUpFrom()), run->check - 1))
            return NextFiring{DateTime::fromMinuteNumber(run->check), true};
        minute = run->check;
    }
}

// The system zone's gaps, found once for the program.
const ClockGaps& zoneGaps() {
    static const SystemClockGaps gaps;
    return gaps;
}

}  // namespace

DateTime firstMinuteToCheck(DateTime now, std::optional<DateTime> lastChecked) {
    const std::int64_t minute = now.minuteNumber();
    std::int64_t first = minute + 1;
    if (lastChecked) {
        const std::int64_t last = lastChecked->minuteNumber();
        const bool heldBack = minute <= last && last - minute <= StepBackMinutes;
        first = heldBack ? last + 1 : minute;
    }
    return DateTime::fromMinuteNumber(first);
}

DateTime firstMinuteOfNewStart(DateTime now) {
    return firstMinuteToCheck(now, std::nullopt);
}

std::optional<DateTime> nextRun(clsTask& task, DateTime from) {
    return nextRun(task, from, zoneGaps());
}

std::optional<DateTime> nextRun(clsTask& task, DateTime from, const ClockGaps& gaps) {
    const std::optional<NextFiring> n = nextFiring(task, from, gaps);
    if (!n) return std::nullopt;
    return n->at;
}

std::optional<NextFiring> nextFiring(clsTask& task, DateTime from) {
    return nextFiring(task, from, zoneGaps());
}

std::optional<NextFiring> nextFiring(clsTask& task, DateTime from, const ClockGaps& gaps) {
    const TaskOptions& options = task.OPTIONS();
    if (options.paused) return std::nullopt;
    const std::optional<NextFiring> n = scheduledFiring(task, from, gaps);
    if (!n || !options.skips(n->at)) return n;
    return scheduledFiring(task, DateTime::fromMinuteNumber(n->at.minuteNumber() + 1), gaps);
}

std::optional<NextFiring> scheduledFiring(clsTask& task, DateTime from) {
    return scheduledFiring(task, from, zoneGaps());
}

std::optional<NextFiring> scheduledFiring(clsTask& task, DateTime from, const ClockGaps& gaps) {
    std::int64_t minute = minuteFromSecond(from.seconds());
    if (task.hasRule()) return ruleNextFiring(task, minute, gaps);
    if (task.CYCL_() == CycleOnce) {
        const std::optional<OnceFiring> n = firstOnceFiring(task, minute, gaps);
        if (!n) return std::nullopt;
        return NextFiring{DateTime::fromMinuteNumber(n->minute), n->caughtUp};
    }
    // A periodic task is never caught up: a grid minute the clock skips
    // does not fire, the next one it shows does.
    for (;;) {
        const std::optional<std::int64_t> n = firstFiring(task, minute);
        if (!n) return std::nullopt;
        const std::optional<MissedRun> run = missedRunAt(gaps, *n);
        if (!run) return NextFiring{DateTime::fromMinuteNumber(*n), false};
        minute = run->check;
    }
}

}  // namespace velmora
