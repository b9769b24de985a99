// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ical/calendartask.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <ctime>
#include <vector>

namespace velmora {

struct ExportedTask {
    std::int16_t id = 0;
    QString uid;
    CalendarTask task;
};

// What writeCalendar made: the file's text and, for each task it could not
// write, a line saying which and why.
struct WrittenCalendar {
    QByteArray text;
    QStringList notWritten;
};

// An iCalendar file (RFC 5545) with one VEVENT a task, written by libical:
// DTSTART in floating local time (a task has no zone); the repeat as RRULE (a
// weekday task FREQ=WEEKLY;BYDAY=.. from its latest day up to today, a daily
// task FREQ=DAILY from today, a from-date task FREQ=DAILY from its date, a
// task with a rule that rule; a once-only date none) and its EXDATEs; every
// N minutes within the day, the pause, the program and the task's type in
// Velmora's own X- properties; SUMMARY the message's first line, DESCRIPTION the whole
// message; a VALARM with ACTION:DISPLAY at the start or the warning ahead.
// The program is never an alarm another calendar would run. today is the
// local date; stamp the moment written, for DTSTAMP.
WrittenCalendar writeCalendar(const std::vector<ExportedTask>& tasks, DateTime today,
                              std::time_t stamp);

}  // namespace velmora
