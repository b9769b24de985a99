// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/apperror.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class Clock;
class MessageBoxes;
class TaskStore;
class clsTask;

using Tasks = std::vector<std::shared_ptr<clsTask>>;

// Reads every undeleted task of the file, newest first, appending each to
// tasks as newTask makes it; a 32768th is the overflow error (6). Throws
// AppError; tasks keep those read before a failure, and the one being read
// with the fields set before it.
void readTasks(const TaskStore& store, Tasks& tasks,
               const std::function<std::shared_ptr<clsTask>()>& newTask);
// Every undeleted task of the file, newest first, as tasks that save nowhere
// and show no box (the command line's). Throws AppError.
Tasks readTasks(const TaskStore& store);

// The ordered collection of the undeleted tasks of TBL_TASKS, ID descending
// (newest first), indexed 0 to Count - 1. Adding and removing re-read the
// whole table, so that indexes always match the table's order. Every
// operation reports its own errors in the error box and returns normally.
class clsTasks {
  public:
    // directory: the folder that holds "tasks.mdb" (the program's own folder).
    clsTasks(QString directory, const Clock& clock, MessageBoxes& boxes);
    ~clsTasks();
    clsTasks(const clsTasks&) = delete;
    clsTasks& operator=(const clsTasks&) = delete;

    // Inserts one task with the creation values, then reloads.
    void addNewTask();
    // Inserts one row with the settings of `task` (the quick line's), then
    // reloads; the new row's ID, or 0 when the store refused it (reported).
    std::int16_t addTask(clsTask& task);
    // Marks the row of the task at index deleted, then reloads. An index
    // outside 0..Count-1 does nothing.
    void removeTask(std::int16_t index);
    std::int16_t Count() const;
    // The collection's own task at index; throws the out-of-range error (9)
    // for an index outside 0..Count-1.
    const std::shared_ptr<clsTask>& task(std::int16_t index) const;
    // Empties the collection and reads all undeleted rows again. A failure
    // leaves the tasks read so far (and the one being read) and goes to the
    // error box.
    void Load();
    // Load without the box: the same collection afterwards, and the failure
    // returned, for a caller that reports it in its own words.
    std::optional<AppError> reload();

    // The index of the task with this ID, or -1 when no task has it.
    int indexOfId(std::int16_t id) const { return indexOfId(tasks_, id); }
    // The same over tasks read apart from a collection (the command line's).
    static int indexOfId(const Tasks& tasks, std::int16_t id);

    // Every task, in the collection's order.
    const Tasks& all() const { return tasks_; }
    TaskStore& store() const { return *store_; }
    // Where the collection and its tasks report their errors.
    MessageBoxes& boxes() const { return boxes_; }

  private:
    std::shared_ptr<TaskStore> store_;
    MessageBoxes& boxes_;
    Tasks tasks_;
};

}  // namespace velmora
