// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ical/calendartask.h"
#include "ical/calendarwriter.h"
#include "tasks/clstasks.h"

#include <ctime>

namespace velmora {

class TaskStore;
class clsTask;

// The tasks as an iCalendar file (writeCalendar): each with the UID of the
// event it came from, or one made from the file's identity and its ID, the
// same at every export. Makes the file's identity at the first export.
// Throws AppError.
WrittenCalendar exportTasks(const TaskStore& store, const Tasks& tasks, DateTime today,
                            std::time_t now);

// The plain values of a task, as an event has them.
CalendarTask calendarTaskOf(clsTask& task);

}  // namespace velmora
