// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/datetime.h"
#include "tasks/clstask.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora {

// What one task carries that an iCalendar event can hold, as plain values:
// the settings of the task record, its repeat rule and left-out occurrences,
// the warning ahead. The converters work on this alone, so that they need
// neither the task file nor the collection.
struct CalendarTask {
    std::int16_t type = TypeOnDate;
    QString date;              // the DATE_ text (dd.MM.yyyy); empty for weekday and daily tasks
    QString time;              // HH:mm
    std::int16_t every = 0;    // minutes between firings within the day; 0: once
    std::int16_t weekday = 0;  // a weekday task's day, 1 Monday ... 7 Sunday
    QString message;           // lines broken by "\r\n"
    QString program;
    QString rule;                      // an RRULE value ("FREQ=WEEKLY;BYDAY=MO,WE"), empty: none
    std::vector<DateTime> exceptions;  // local start times of the occurrences left out
    std::optional<int> aheadMinutes;   // the warning that many minutes before
    bool sound = false;                // the reminder plays a sound
    bool paused = false;               // the task is paused: it fires nowhere
    bool wake = false;                 // the computer wakes from sleep for it
    bool important = false;            // gets through «do not disturb» (PRIORITY:1)
    // Minutes between the returns of its reminder until marked done; 0: none.
    std::int16_t untilDone = 0;
    // Up to when its reminders were seen to on some device (marked done,
    // snoozed, a firing skipped), local time: ACKNOWLEDGED on the alarms and
    // X-MOZ-LASTACK on the event (the later of them when read). Only a sync
    // writes it; an export leaves it out.
    std::optional<DateTime> acknowledged;
    // Until when a device snoozed its reminder: X-MOZ-SNOOZE-TIME.
    std::optional<DateTime> snoozedUntil;
    bool operator==(const CalendarTask&) const = default;
};

// The names of Velmora's own properties in a calendar file.
inline constexpr char PropertyEvery[] = "X-VELMORA-EVERY";
inline constexpr char PropertyProgram[] = "X-VELMORA-RUN";
inline constexpr char PropertyType[] = "X-VELMORA-TYPE";
inline constexpr char PropertyPaused[] = "X-VELMORA-PAUSED";
inline constexpr char PropertyWake[] = "X-VELMORA-WAKE";
inline constexpr char PropertyUntilDone[] = "X-VELMORA-UNTIL-DONE";
// Thunderbird's words for a reminder dismissed and snoozed, which several
// phone calendars read too.
inline constexpr char PropertyLastAck[] = "X-MOZ-LASTACK";
inline constexpr char PropertySnoozeTime[] = "X-MOZ-SNOOZE-TIME";

}  // namespace velmora
