// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/datetime.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace velmora {

class ClockGaps;
class clsTask;

// The settings of a new task that a quick-add phrase asks for.
struct QuickTask {
    std::int16_t type = 0;     // TypeOnDate ... TypeFromDate (a task with a rule: TypeFromDate)
    QString date;              // dd.MM.yyyy for the types with a date, else empty
    QString time;              // HH:mm
    std::int16_t every = 0;    // every so many minutes within the day; 0: once
    std::int16_t weekday = 0;  // 1 Monday ... 7 Sunday for TypeOnWeekday, else 0
    QString rule;              // an RRULE's value ("FREQ=WEEKLY;BYDAY=MO,WE"), or empty
    QString message;           // the rest of the phrase, as typed
    QString program;           // the command line after «запустить», as typed

    bool operator==(const QuickTask&) const = default;
};

// What the reader made of a phrase: a task and, in Russian, what it
// understood («Один раз, 26.12.2026 09:30: врач») with a note on every
// ambiguity it resolved («09:00 сегодня уже прошло: завтра, 27.12.2026»);
// or, without a task, the reason, naming the words it could not place.
struct QuickReading {
    std::optional<QuickTask> task;
    QString understood;
    QString note;
    QString reason;
};

// Writes the settings into a task (a fresh one): the type, date, time, the
// repeat (once, or periodic every so many minutes), the weekday, the message
// with its line breaks as the editor stores them, the program and the rule.
void writeQuickTask(const QuickTask& settings, clsTask& task);

// Reads a phrase in plain Russian at the local moment `now`:
//   - when: «через 15 минут», «через полчаса», «через 2 часа 30 минут», «через 3 дня»;
//     «сегодня», «завтра», «послезавтра», a weekday in any case form («в пятницу»),
//     «в эту пятницу» (this week's), «в следующую пятницу» (next week's),
//     «25 декабря», «25.12», «25.12.2027»; «в 9», «в 9:30», «в 21.15», «в 9 утра»,
//     «в 7 вечера», «в полдень», «в полночь»; numbers as digits or words («в девять»);
//   - repeats: «каждый день», «ежедневно», «по будням», «по выходным», «каждый
//     понедельник», «по понедельникам и средам», «каждые 15 минут», «каждые 2 недели»,
//     «каждый месяц 1 числа», «в последний день месяца», «каждый год 8 марта»,
//     «каждый второй вторник», «в последнюю пятницу месяца», «каждое утро», «каждый
//     вечер», «каждый будний день», «раз в неделю», «раз в месяц»; «с <дата>»,
//     «до <дата>» (with a repeat only), «10 раз»;
//   - «запустить <командная строка>»: the rest of the phrase is the task's program,
//     refused as the program start refuses what only a shell understands;
//   - everything else is the message, as typed; what stands in quotes is always
//     message (a message that is all one quoted part loses its quotes).
// The task takes the existing types where they say it exactly («каждый день в 9»
// is a daily task, «через 15 минут» a once-only task on a date, «каждую среду»
// a weekday task) and a rule of type 3 from its first date otherwise. A time
// without a day is the next such minute; a once-only task lies after `now`.
// Times are wall-clock times of the zone whose gaps are given: «через 60
// минут» counts real minutes (ClockGaps::wallAfter); a time inside a gap is noted.
// It reads no clock and touches no file; any text gives a task or a reason.
QuickReading readQuickPhrase(QStringView phrase, DateTime now, const ClockGaps& gaps);
// The same in the system's local zone.
QuickReading readQuickPhrase(QStringView phrase, DateTime now);

}  // namespace velmora
