// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/datetime.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace velmora {

class ClockGaps;

// A repeat rule read aloud, in Russian: what the task list's repeat column,
// the command line's list, the rule dialog and the quick line show.
//
// `rrule` is the value of an iCalendar RRULE ("FREQ=WEEKLY;INTERVAL=2;
// BYDAY=MO,WE"), `start` the rule's first occurrence (the task's date and
// time), which gives a rule the parts it leaves out (the weekday of a weekly
// rule, the day of a monthly one, the day and month of a yearly one).
// `exceptions` are the dates the rule leaves out (only their date counts).

// The rule in words: "Каждые 2 недели по понедельникам и средам",
// "Ежемесячно, в последний день", "Ежемесячно, во второй вторник",
// "Ежегодно, 8 марта", "По будням", "Каждые 3 дня", then the end
// (", до 30.05.2027" or ", 10 раз") and the exceptions (", кроме
// 01.01.2027"). Parts the words do not cover (BYWEEKNO, BYYEARDAY, ...) are
// said to be there. An empty text for a rule RepeatRule refuses.
QString ruleWords(const QString& rrule, DateTime start,
                  const std::vector<DateTime>& exceptions = {});

// What the user should know about a rule's firings from `from` on, as lines:
//  - each month (or year) of the rule's rhythm up to the last of `firings`
//    in which its day does not exist, and so is passed over: "В апреле нет
//    31-го: апрель пропускается", "В 2027 году нет 29 февраля: 2027 год
//    пропускается" (without firings, the next twelve months or eight years);
//  - each of `firings` (the rule's occurrences, wall times) whose minute the
//    clock skips when it is put forward, with the minute it fires at, the
//    first one after the change: "29.03.2026 02:30 пропускается при переводе
//    часов: сработает в 03:00".
// Empty for a rule RepeatRule refuses.
QStringList ruleWarnings(const QString& rrule, DateTime start, DateTime from,
                         const std::vector<DateTime>& firings, const ClockGaps& gaps);

}  // namespace velmora
