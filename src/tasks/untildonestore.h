// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/datetime.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace velmora {

class TaskStore;

// A reminder that comes back until the user marks it done: the lines one
// task put into a balloon, how often they come back and until when.
struct RepeatingReminder {
    std::int64_t id = 0;
    std::int16_t taskId = 0;
    // The task's lines, each ending with "\r\n".
    QString lines;
    std::int16_t everyMinutes = 0;
    // The start of the minute whose check brings the lines back.
    DateTime next;
    // The start of the minute whose check showed them last: a check before
    // it finds the clock gone back.
    DateTime shown;
    // The moment after which they come back no more (a day after the firing).
    DateTime ends;
    bool sound = false;
    bool important = false;

    bool operator==(const RepeatingReminder&) const = default;
};

// The repeating reminders of one "tasks.mdb", at most one a task, in a table
// of their own (TBL_UNTILDONE) beside the task table, which is never touched
// here. The table is made on the first reminder kept; a file without it has
// none and is left unchanged by every read. Each operation opens its own
// connection through the task store and throws AppError with the task
// store's wording («Не удалось … файле задач …»).
class UntilDoneStore {
  public:
    explicit UntilDoneStore(const TaskStore& store);
    UntilDoneStore(const UntilDoneStore&) = delete;
    UntilDoneStore& operator=(const UntilDoneStore&) = delete;

    // Every repeating reminder, the earliest next return first.
    std::vector<RepeatingReminder> readAll() const;
    // Keeps the reminder in place of the one its task had (a new firing
    // takes the place of the one before); its id is the new row's.
    std::int64_t put(const RepeatingReminder& reminder) const;
    // The next returns (and last showings) of these reminders, in one transaction; ids that are
    // gone are passed over.
    void setNext(const std::vector<RepeatingReminder>& reminders) const;
    // Takes these reminders out (marked done, or over); the ones that were
    // still there.
    std::vector<RepeatingReminder> remove(const std::vector<std::int64_t>& ids) const;

  private:
    const TaskStore& store_;
};

// Whether all the lines of a reminder are among the lines of a balloon
// (line breaks "\n" or "\r\n", blank lines and the balloon's other lines
// aside): marking that balloon done marks the reminder done.
bool balloonHasLines(const QString& balloon, const QString& lines);

}  // namespace velmora
