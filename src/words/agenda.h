// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What is coming, day by day: the firings of the tasks on the days of a
// month (the calendar of «Задачи») or of the days ahead (--agenda). Every
// firing here is one the next-firing function gives (nextrun.h), asked from
// the first minute still to check, so a day shows exactly what the tooltip
// and --next say of it; only the shown days are counted.

#include "platform/datetime.h"
#include "tasks/clstasks.h"
#include "tasks/nextrun.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace velmora {

class clsTask;

// The next firing at or after a moment, and whether the check fires it in
// its catch-up.
using FiringFunction = std::function<std::optional<NextFiring>(clsTask&, DateTime)>;

// The two questions asked of a task: its next firing (pause and skip
// counted: nextFiring) and that of its schedule alone (scheduledFiring),
// which gives the firing a skip passes over and those a paused task would
// have. By default the system zone's.
struct AgendaFunctions {
    FiringFunction next = [](clsTask& t, DateTime from) { return nextFiring(t, from); };
    FiringFunction scheduled = [](clsTask& t, DateTime from) { return scheduledFiring(t, from); };
};

// One line of a day: a task's firings that day. A task that repeats every
// N minutes is one line with all its firings that day; a firing that is
// skipped, and the firings a paused task would have, are lines of their own
// with their mark.
struct AgendaEntry {
    enum class Mark { None, Skipped, Paused };

    std::size_t task = 0;      // position in the tasks asked about
    std::vector<DateTime> at;  // the minutes it fires (or would), in order
    bool caughtUp = false;     // the first one is a catch-up after a jump of the clock
    bool repeating = false;    // a task that repeats every `every` minutes
    std::int16_t every = 0;
    Mark mark = Mark::None;

    bool operator==(const AgendaEntry&) const = default;
};

// The lines of the day that starts at `day` (a midnight), for the firings
// at or after `from` (the first minute still to check): in time order and,
// within one minute, as --next orders it (the catch-up's tasks first, then
// in the tasks' order).
std::vector<AgendaEntry> dayFirings(const Tasks& tasks, DateTime day, DateTime from,
                                    const AgendaFunctions& functions = {});

// What the calendar marks on each of the days from `firstDay` (a midnight)
// on, `days` of them: whether a task fires that day (from `from` on), and,
// for a day on which none fires, whether a skipped firing or a paused task's
// falls on it. Asks each task once for each day it fires at most, and not
// about a day already known to have a firing.
struct DayMarks {
    bool fires = false;
    bool marked = false;

    bool operator==(const DayMarks&) const = default;
};
std::vector<DayMarks> monthMarks(const Tasks& tasks, DateTime firstDay, int days, DateTime from,
                                 const AgendaFunctions& functions = {});

// The words. The message a firing shows: the task's message, or
// «Запустить: » and its program.
QString firingMessage(const clsTask& task);
// «09:30 врач», «каждые 30 мин. 09:00–23:30 размяться», with « (пропуск)»
// or « (приостановлена)» after a marked one.
QString agendaLineText(const Tasks& tasks, const AgendaEntry& entry);
// A day's tooltip: «3 запуска: 09:00 врач, 12:30 обед, …» (the firings that
// come counted; its lines, the first few), or «Нет запусков: …» for a day of
// marked lines only; "" for a day with none.
QString dayToolTip(const Tasks& tasks, const std::vector<AgendaEntry>& entries);
// «3 запуска», «1 запуск», «5 запусков».
QString firingsCountText(int n);

// --agenda: the days from `firstDay` on, `days` of them, each under its
// heading «04.01.2027, понедельник», its lines indented, «нет запусков» for
// an empty one. As JSON: an array of every firing with its date
// ("2027-01-04"), time ("09:30"), task ID, message and its mark ("skipped",
// "paused") when it has one.
QString agendaText(const Tasks& tasks, DateTime firstDay, int days, DateTime from,
                   const AgendaFunctions& functions = {});
QString agendaJson(const Tasks& tasks, DateTime firstDay, int days, DateTime from,
                   const AgendaFunctions& functions = {});

}  // namespace velmora
