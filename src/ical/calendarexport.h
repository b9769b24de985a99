// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ical/calendartask.h"
#include "ical/calendarwriter.h"
#include "tasks/clstasks.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <ctime>

namespace velmora {

class TaskStore;
class clsTask;

// The UID each task has in a calendar: that of the event it came from, or
// one made from the file's identity and its ID (made at the first call).
// Throws AppError.
QHash<std::int16_t, QString> taskUids(const TaskStore& store, const Tasks& tasks);

// The tasks as an iCalendar file (writeCalendar): each with the UID of the
// event it came from, or one made from the file's identity and its ID, the
// same at every export. Makes the file's identity at the first export.
// Throws AppError.
WrittenCalendar exportTasks(const TaskStore& store, const Tasks& tasks, DateTime today,
                            std::time_t now);

// The plain values of a task, as an event has them.
CalendarTask calendarTaskOf(clsTask& task);

}  // namespace velmora
