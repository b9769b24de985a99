// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/datetime.h"

#include <cstdint>
#include <optional>

namespace velmora {

// A task's own choices beside its eight settings: paused, one firing
// skipped, a warning ahead, a sound, important, repeated until marked done
// and waking the computer. Kept in a table of their own
// (OptionsStore); the value-initialised options are what a task without a
// row there has: running, nothing skipped, no warning, silent.
struct TaskOptions {
    // The longest warning ahead: one day.
    static constexpr std::int16_t MaxAheadMinutes = 1440;

    // A paused task never fires and has no next run.
    bool paused = false;
    // The start (second 0) of the minute of the one firing the user chose to
    // skip: the check of that minute does not fire the task (the next
    // firing does). A moment that has passed skips nothing any more.
    std::optional<DateTime> skippedFiring;
    // The moment the task was last resumed: a start-up check or a catch-up
    // after it does not fire a once-only time that lies before it (the
    // firings missed while paused are never made up).
    std::optional<DateTime> resumed;
    // Minutes before each firing that a warning balloon shows; 0 for none,
    // at most MaxAheadMinutes.
    std::int16_t aheadMinutes = 0;
    // Whether the task's reminder plays a sound.
    bool sound = false;
    // An important reminder gets through the desktop's «do not disturb»
    // (urgency critical) and stays until closed.
    bool important = false;
    // The largest and the proposed interval of a reminder that comes back
    // until it is marked done.
    static constexpr std::int16_t MaxUntilDoneMinutes = 60;
    static constexpr std::int16_t DefaultUntilDoneMinutes = 5;
    // Minutes between the returns of a reminder until it is marked done; 0
    // when it shows once.
    std::int16_t untilDoneMinutes = 0;
    // Whether the computer is woken from sleep for the task's next firing.
    bool wake = false;

    bool operator==(const TaskOptions&) const = default;
    bool isDefault() const { return *this == TaskOptions{}; }
    // Whether the firing of the check at the start of `minute` is the
    // skipped one.
    bool skips(DateTime minute) const { return skippedFiring && *skippedFiring == minute; }
};

}  // namespace velmora
