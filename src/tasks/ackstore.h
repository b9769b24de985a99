// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/datetime.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace velmora {

class TaskStore;

// How far a task's reminders have been dealt with, on any machine that
// syncs the task: up to when they were seen to (a reminder marked done, a
// snooze, a skipped firing: occurrences at or before it are not caught up
// and a reminder that comes back until marked done stops), and until when
// a snooze puts the reminder off. Local wall times.
struct Acknowledgement {
    std::optional<DateTime> upTo;
    std::optional<DateTime> snoozedUntil;
    bool operator==(const Acknowledgement&) const = default;
};

// The acknowledgements of one "tasks.mdb", by task ID, in a table of their
// own (TBL_SYNC_ACK) beside the task table, which is never touched here.
// Only a file that syncs (its TBL_SYNC_ACCOUNT exists) keeps them: in any
// other file every write does nothing, and every read finds none. Each
// operation opens its own connection and throws AppError with the task
// store's wording.
class AckStore {
  public:
    explicit AckStore(const TaskStore& store);
    AckStore(const AckStore&) = delete;
    AckStore& operator=(const AckStore&) = delete;

    std::map<std::int16_t, Acknowledgement> readAll() const;
    std::optional<DateTime> upTo(std::int16_t taskId) const;
    // Marked done (or skipped) up to at: never moves back, and a snooze
    // before it is over.
    void acknowledge(const std::vector<std::int16_t>& taskIds, DateTime at) const;
    // Snoozed at `at` until due: seen up to `at`, put off until due.
    void snooze(const std::vector<std::int16_t>& taskIds, DateTime at, DateTime due) const;
    // Keeps what a sync agreed on for one task, as it is.
    void put(std::int16_t taskId, const Acknowledgement& ack) const;

  private:
    // Seen up to at for each task, snoozed until snoozedUntil (epoch
    // seconds; 0: not snoozed).
    void write(const std::vector<std::int16_t>& taskIds, DateTime at,
               std::int64_t snoozedUntil) const;

    const TaskStore& store_;
};

}  // namespace velmora
