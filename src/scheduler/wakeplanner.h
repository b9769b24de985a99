// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/datetime.h"
#include "tasks/clstasks.h"

#include <optional>

namespace velmora {

class WakeAlarm;

// How long before a firing the computer wakes: enough to be awake and to
// run the minute check of the firing on time.
inline constexpr std::int64_t WakeLeadSeconds = 60;

// The moment the computer wakes for the tasks: a minute before the earliest
// next firing (nextFiring from `from`, the first minute still to check) of
// a task with the wake option, or at that firing itself when the minute
// before it has begun by `now`. Paused tasks and skipped firings count as
// the next runs count them; a snoozed reminder is not a task and never
// wakes. Nothing when no task with the option fires again.
std::optional<DateTime> wakeMoment(const Tasks& tasks, DateTime from, DateTime now);

// Keeps the one wake alarm on wakeMoment: update after anything that can
// move a next firing (a check, an edit, a removal, a pause, a skip, the
// clock set). The alarm hears only of moves, and nothing until there is a
// first moment to arm.
class WakePlanner {
  public:
    explicit WakePlanner(WakeAlarm& alarm) : alarm_(alarm) {}
    WakePlanner(const WakePlanner&) = delete;
    WakePlanner& operator=(const WakePlanner&) = delete;

    // Arms the alarm for the moment when it moved, disarms it when none
    // remains.
    void update(const Tasks& tasks, DateTime from, DateTime now);
    // The same, and the moment is sent again even when it did not move (a
    // helper that died meanwhile arms it again): before a sleep.
    void refresh(const Tasks& tasks, DateTime from, DateTime now);
    // What the alarm was last asked to arm.
    std::optional<DateTime> armed() const { return armed_; }

  private:
    WakeAlarm& alarm_;
    std::optional<DateTime> armed_;
    bool told_ = false;
};

}  // namespace velmora
