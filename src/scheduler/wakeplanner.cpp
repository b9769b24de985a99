// SPDX-License-Identifier: GPL-3.0-or-later
#include "scheduler/wakeplanner.h"

#include "platform/wakealarm.h"
#include "tasks/clstask.h"
#include "tasks/nextrun.h"

#include <exception>

namespace velmora {

// Picks the moment the computer wakes and passes it to the alarm. wakeMoment keeps no state: it
// takes the earliest next firing and moves it ahead. WakePlanner stores what it last sent, so
// update can skip an unchanged moment while refresh sends it again.
std::optional<DateTime> wakeMoment(const Tasks& tasks, DateTime from, DateTime now) {
    std::optional<DateTime> earliest;
    for (const auto& t : tasks) {
        if (!t || !t->OPTIONS().wake) continue;
        std::optional<NextFiring> next;
        try {
            next = nextFiring(*t, from);
        } catch (const std::exception&) {
            // A task whose next firing cannot be told wakes nothing; the
            // check reports its own failures.
            continue;
        }
        if (next && (!earliest || next->at < *earliest)) earliest = next->at;
    }
    if (!earliest) return std::nullopt;
    const DateTime before = DateTime::fromSeconds(earliest->seconds() - WakeLeadSeconds);
    // For a firing at 10:00:00, a now of 09:58:30 gives 09:59:00; from 09:59:00 on that minute has
    // begun and 10:00:00 is taken.
    return before > now ? before : *earliest;
}

void WakePlanner::update(const Tasks& tasks, DateTime from, DateTime now) {
    const std::optional<DateTime> moment = wakeMoment(tasks, from, now);
    if (moment == armed_ && (told_ || !moment)) return;
    armed_ = moment;
    told_ = true;
    alarm_.arm(moment);
}

void WakePlanner::refresh(const Tasks& tasks, DateTime from, DateTime now) {
    const std::optional<DateTime> moment = wakeMoment(tasks, from, now);
    if (!moment && !told_) return;
    armed_ = moment;
    told_ = true;
    alarm_.arm(armed_);
}

}  // namespace velmora
