// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/datetime.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora {

class TaskStore;

// A reminder the user put off: the lines of a balloon and the minute they
// come back.
struct SnoozedReminder {
    std::int64_t id = 0;
    DateTime due;
    QString lines;
};

// The snoozed reminders of one "tasks.mdb", in a table of their own
// (TBL_SNOOZED) beside the task table, which is never touched here. The
// table is made on the first snooze; a file without it has no snoozed
// reminders and is left unchanged by every read. Each operation opens its
// own connection through the task store and throws AppError with the task
// store's wording («Не удалось … файле задач …»).
class SnoozeStore {
  public:
    explicit SnoozeStore(const TaskStore& store);
    SnoozeStore(const SnoozeStore&) = delete;
    SnoozeStore& operator=(const SnoozeStore&) = delete;

    // Every snoozed reminder, earliest first (those of one minute in the
    // order they were snoozed).
    std::vector<SnoozedReminder> readAll() const;
    // Keeps lines to come back at due.
    void add(DateTime due, const QString& lines) const;
    // Keeps lines to come back at due, in place of the same lines still to
    // come back (snoozed twice, they come back once): the due minute that
    // reminder had, nothing when there was none and they were added.
    std::optional<DateTime> move(DateTime due, const QString& lines) const;
    // The reminders due at or before moment, earliest first, taken out of
    // the table in one transaction: each comes back once.
    std::vector<SnoozedReminder> takeDue(DateTime moment) const;

  private:
    const TaskStore& store_;
};

}  // namespace velmora
