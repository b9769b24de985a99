// SPDX-License-Identifier: GPL-3.0-or-later
#include "scheduler/minutegate.h"

#include "platform/numbers.h"
#include "tasks/nextrun.h"

#include <algorithm>

namespace velmora {

// Compares minute numbers of the wall clock with two remembered ones, the latest checked and the
// latest seen. Start-up and each check set both; repeatedMinute, meant for ticks that got no
// check, moves only the second.
MinuteCheck MinuteGate::startupCheck(std::int64_t nowMsecs) {
    lastMinute_ = minuteOfMsecs(nowMsecs);
    lastSeen_ = lastMinute_;
    return {DateTime::fromSeconds(secondsFromMsecs(nowMsecs)), true, std::nullopt};
}

std::optional<MinuteCheck> MinuteGate::tick(std::int64_t nowMsecs) {
    const std::int64_t minute = minuteOfMsecs(nowMsecs);
    MinuteCheck check{DateTime::fromMinuteNumber(minute), false, std::nullopt};
    // Later ticks within a checked minute land here too, not just a clock set back.
    if (lastMinute_ && minute <= *lastMinute_) {
        const DateTime now = DateTime::fromSeconds(secondsFromMsecs(nowMsecs));
        if (firstMinuteToCheck(now, lastChecked()) > check.at) return std::nullopt;
        lastMinute_ = minute;  // a new start
        lastSeen_ = minute;
        return check;
    }
    if (lastMinute_ && minute > *lastMinute_ + 1) {
        // Last checked 100, now 105: 101 to 104 are caught up. The cap counts the current minute
        // as part of the window.
        const std::int64_t first = std::max(*lastMinute_ + 1, minute - CatchUpMinutes + 1);
        check.missed = MissedMinutes{DateTime::fromMinuteNumber(first),
                                     DateTime::fromMinuteNumber(minute - 1)};
    }
    lastMinute_ = minute;
    lastSeen_ = minute;
    return check;
}

std::optional<DateTime> MinuteGate::repeatedMinute(std::int64_t nowMsecs) {
    const std::int64_t minute = minuteOfMsecs(nowMsecs);
    // A check sets lastSeen_ too, so further ticks in its minute are not taken for a repeat.
    if (!lastMinute_ || minute > *lastMinute_ || lastSeen_ == minute) return std::nullopt;
    lastSeen_ = minute;
    return DateTime::fromMinuteNumber(minute);
}

std::optional<DateTime> MinuteGate::lastChecked() const {
    if (!lastMinute_) return std::nullopt;
    return DateTime::fromMinuteNumber(*lastMinute_);
}

int MinuteGate::nextTickDelay(std::int64_t nowMsecs) {
    const std::int64_t intoSecond = floorMod(nowMsecs, 1000);
    // 250 ms into a second gives 751; exactly on it, 1001, never zero.
    return static_cast<int>(1000 - intoSecond) + TickMarginMsecs;
}

}  // namespace velmora
