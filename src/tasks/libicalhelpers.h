// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/datetime.h"

#include <libical/ical.h>

#include <ctime>

namespace velmora {

// The few conversions between libical's values and ours that the repeat
// rules and the calendar files both need, written once.

// Makes libical's errors non-fatal for the whole program (by default a
// library error may abort the process). Every unit that calls libical calls
// this first; it costs nothing after the first call.
void prepareLibical();

// A moment as libical's floating date-time: local wall time without a zone,
// the way a task keeps its times.
icaltimetype floatingMoment(DateTime t);
// A date-time's own fields read as a wall time (a date: its midnight); the
// zone is not applied.
DateTime wallTimeOf(const icaltimetype& t);
// This machine's local wall time of a moment counted in seconds since 1970.
DateTime localWallTime(std::time_t t);
// The moment (seconds since 1970) of a local wall time on this machine; in
// a gap or a repeated hour of the local clock, as mktime takes it.
std::time_t momentOfLocalWall(DateTime wall);

// The weekday of libical's numbering (1 Sunday ... 7 Saturday) as ours
// (1 Monday ... 7 Sunday).
int weekdayFromMonday(icalrecurrencetype_weekday w);

// Whether one of a rule's BY lists holds a value: libical ends a list that
// is not full with ICAL_RECURRENCE_ARRAY_MAX.
inline bool hasAny(const short* list, int size) {
    return size > 0 && list[0] != ICAL_RECURRENCE_ARRAY_MAX;
}
template <std::size_t N>
bool hasAny(const short (&list)[N]) {
    return hasAny(list, static_cast<int>(N));
}

}  // namespace velmora
