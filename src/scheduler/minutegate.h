// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/datetime.h"

#include <cstdint>
#include <optional>

namespace velmora {

// Minutes of the clock that no check saw, because the clock jumped over them
// (sleep and resume, a clock set forward, the spring change) or no tick came
// in them: first to last, both included, as local date and time at second 0.
struct MissedMinutes {
    DateTime first;
    DateTime last;
};

// One check the gate asks for.
struct MinuteCheck {
    // The local date and time of the check: the reading itself (whole
    // seconds) for the start-up check, second 0 of its minute otherwise.
    DateTime at;
    bool startup = false;
    // The minutes before this one that the check catches up, if any.
    std::optional<MissedMinutes> missed;
};

// Decides on each timer tick whether a check runs, for which minute, and
// which skipped minutes it catches up. Its only input is the local wall
// clock of each tick; the rules work on the gap between the minutes it has
// checked and the minute a tick shows:
//
// - Every minute is checked once, by the first tick that sees it, at its
//   second 0, however late in the minute the tick comes.
// - The clock moved forward past minutes no check saw: the first check after
//   the jump also catches up the skipped minutes of the last 24 hours.
// - The clock moved back by at most 3 hours behind the last minute checked
//   (the autumn change, a correction): nothing is checked until the clock
//   reaches the first minute not yet checked; each minute it shows on the
//   way is a repeatedMinute, for the snoozed reminders alone.
// - The clock moved back further (another day set): a new start, minutes are
//   checked as they come from there on.
// The last two are firstMinuteToCheck's rule (tasks/nextrun.h), which the
// next runs shown to the user follow as well.
//
// The wall clock alone is enough: whatever kept a minute from being checked
// (a sleep, a clock change, a stopped process), its reminders are due, and a
// monotonic clock would not tell a sleep from a clock change on Linux, where
// it stops while the machine sleeps.
class MinuteGate {
  public:
    // The start-up check at nowMsecs: it covers the minute of its reading.
    MinuteCheck startupCheck(std::int64_t nowMsecs);
    // The check for a tick at nowMsecs, or nothing when no minute is due.
    std::optional<MinuteCheck> tick(std::int64_t nowMsecs);

    // For a tick that got no check: the minute the clock shows when it shows
    // a minute already checked again (it went back) and this minute was not
    // seen before, once; nothing otherwise. No task is checked in it; the
    // snoozed reminders due by it come back, so that a snooze asked for
    // after the clock went back keeps to the clock the user sees.
    std::optional<DateTime> repeatedMinute(std::int64_t nowMsecs);

    // Milliseconds from nowMsecs to just after the clock's next whole second,
    // where the next tick is due: 1 to 1000, plus a small margin so that a
    // tick never lands just before the second it is meant for.
    static int nextTickDelay(std::int64_t nowMsecs);
    static constexpr int TickMarginMsecs = 1;

    // The start of the latest minute checked since the start-up check (the
    // start-up check's own minute at first); nothing before it.
    std::optional<DateTime> lastChecked() const;

  private:
    // The latest minute checked since the last start (minutes since day zero).
    std::optional<std::int64_t> lastMinute_;
    // The minute of the latest check or repeated minute.
    std::optional<std::int64_t> lastSeen_;
};

}  // namespace velmora
