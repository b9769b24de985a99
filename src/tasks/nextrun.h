// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/datetime.h"

#include <cstdint>
#include <optional>

namespace velmora {

class ClockGaps;
class clsTask;

// After the clock steps back by at most this many minutes behind the last
// minute checked (the autumn change, a correction), no minute is checked
// twice: nothing is checked until the clock passes that minute. A longer step
// back is a new start, from the minute the clock shows.
constexpr std::int64_t StepBackMinutes = 3 * 60;

// Skipped minutes less than this many minutes (24 hours) before the minute
// checked after them are caught up by that check, so a time of day comes at
// most once in a check. The minute gate catches up by it, and the next runs
// count by it.
inline constexpr std::int64_t CatchUpMinutes = MinutesPerDay;

// The start (second 0) of the first minute whose check is still to come at
// the local moment `now`, for a program whose latest checked minute began at
// `lastChecked`: the minute after it while the clock has not passed it, or
// stands behind it by at most StepBackMinutes; else the minute `now` lies in,
// whose check comes with the next tick. Without a checked minute, for a
// program started at `now`: its start-up check covers the minute `now` lies
// in, so the next one. The minute gate decides by this rule, and the next runs
// shown to the user count from it.
DateTime firstMinuteToCheck(DateTime now, std::optional<DateTime> lastChecked);
// That of a program started at `now`, which has checked no minute yet.
DateTime firstMinuteOfNewStart(DateTime now);

// The start of the first minute at or after `from` in which a minute check
// fires the task, with the clock running all the while; nothing when it
// never fires again. (The start-up check is not counted, nor catching up
// after a sleep or a clock set forward by hand, which no one can foresee.)
//
// It follows the check's rules exactly: the due rules of the task's type, a
// once-only task at its time to the second, a periodic one on the grid of
// its interval counted from its anchor (a span the check cannot compute
// fires nothing), interval 0 in every due minute. It reads the task through
// its readers, as the check does. Computed, not found by trying minutes.
//
// Times are local wall-clock times. A minute the local clock jumps over when
// it is put forward (the spring change) is never checked: a periodic task
// fires at its next grid minute after it, while a once-only task whose time
// falls in the skipped minutes of the last 24 hours fires at the first minute
// after the jump, which catches it up (its time read as the catch-up reads
// it: seconds and all). A minute the clock shows twice is given once. The
// first form asks the system's local time zone, the second the gaps given.
//
// A task with a repeat rule fires by its rule (rulefirings.h): at each
// firing minute the clock shows; an occurrence in skipped minutes (the
// spring change) fires at the first minute after them, caught up.
std::optional<DateTime> nextRun(clsTask& task, DateTime from);
std::optional<DateTime> nextRun(clsTask& task, DateTime from, const ClockGaps& gaps);

// The same firing, and whether it comes from the catch-up of the minutes the
// clock jumped over, which that minute's check fires first, before the
// minute's own tasks.
struct NextFiring {
    DateTime at;
    bool caughtUp = false;

    bool operator==(const NextFiring&) const = default;
};
//
// The task's options count: a paused task has none, and the firing its
// options skip is passed over for the one after it.
std::optional<NextFiring> nextFiring(clsTask& task, DateTime from);
std::optional<NextFiring> nextFiring(clsTask& task, DateTime from, const ClockGaps& gaps);
// The same by its schedule alone, paused or not and skipping nothing: the
// firing "skip the next run" names, and each firing a warning ahead is for.
std::optional<NextFiring> scheduledFiring(clsTask& task, DateTime from);
std::optional<NextFiring> scheduledFiring(clsTask& task, DateTime from, const ClockGaps& gaps);

}  // namespace velmora
