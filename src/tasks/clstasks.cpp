// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/clstasks.h"

#include "platform/apperror.h"
#include "platform/messageboxes.h"
#include "tasks/clstask.h"
#include "tasks/taskstore.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace velmora {

// Keeps the file's undeleted tasks in memory and sends additions and removals to the store. A
// change goes to the database first, and only a successful one is followed by Load, so a refused
// change leaves the tasks in memory untouched. Each load makes new task objects; a pointer kept
// from before still works but is no longer the collection's. Tasks share ownership of the store,
// while the boxes are only referenced and must outlive them. Nothing is read until the first load.
clsTasks::clsTasks(QString directory, const Clock& clock, MessageBoxes& boxes)
    : store_(std::make_shared<TaskStore>(std::move(directory), clock)), boxes_(boxes) {}

clsTasks::~clsTasks() = default;

void clsTasks::addNewTask() {
    const bool inserted = reportingErrors(boxes_, [&] {
        clsTask fresh(store_->clock());
        // A new task's reminder plays the sound; the tasks already in the
        // file before there was one stay silent (they have no options).
        TaskOptions options;
        options.sound = true;
        fresh.OPTIONS(options);
        store_->insert(fresh);
    });
    if (inserted) Load();
}

std::int16_t clsTasks::addTask(clsTask& task) {
    std::int16_t id = 0;
    const bool inserted = reportingErrors(boxes_, [&] { id = store_->insert(task); });
    if (!inserted) return 0;
    Load();
    // Returned even if Load failed, because the row is already in the file by then.
    return id;
}

void clsTasks::removeTask(std::int16_t index) {
    // With no tasks Count() - 1 is -1, so every index is turned away.
    if (index < 0 || index > Count() - 1) return;
    const bool marked = reportingErrors(
        boxes_, [&] { store_->remove(tasks_[static_cast<std::size_t>(index)]->ID); });
    if (marked) Load();
}

std::int16_t clsTasks::Count() const {
    // The cast cannot wrap, as readTasks stops at 32767 tasks.
    return static_cast<std::int16_t>(tasks_.size());
}

const std::shared_ptr<clsTask>& clsTasks::task(std::int16_t index) const {
    if (index < 0 || index >= Count()) throw AppError::indexOutOfRange();
    return tasks_[static_cast<std::size_t>(index)];
}

int clsTasks::indexOfId(const Tasks& tasks, std::int16_t id) {
    const auto found =
        std::find_if(tasks.begin(), tasks.end(),
                     [id](const std::shared_ptr<clsTask>& t) { return t->ID == id; });
    return found == tasks.end() ? -1 : static_cast<int>(found - tasks.begin());
}

void clsTasks::Load() {
    if (const std::optional<AppError> failure = reload()) showErrorBox(boxes_, *failure);
}

std::optional<AppError> clsTasks::reload() {
    tasks_.clear();
    try {
        // One reading of the clock serves all rows, sparing a clock call and date text for each.
        const clsTask::Creation made = clsTask::Creation::of(store_->clock());
        readTasks(*store_, tasks_, [this, &made] {
            return std::make_shared<clsTask>(store_->clock(), made, store_, &boxes_);
        });
    } catch (const std::exception& e) {
        return AppError::fromException(e);
    }
    return std::nullopt;
}

void readTasks(const TaskStore& store, Tasks& tasks,
               const std::function<std::shared_ptr<clsTask>()>& newTask) {
    store.readAll([&]() -> clsTask& {
        // Checked before appending: 32767 tasks use indexes 0 to 32766, and one more would turn
        // Count() negative.
        if (tasks.size() >= static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max()))
            throw AppError::overflow();
        tasks.push_back(newTask());
        // The reference stays good when the vector grows, since the task lives on the heap and
        // only its pointer moves.
        return *tasks.back();
    });
}

Tasks readTasks(const TaskStore& store) {
    Tasks tasks;
    const clsTask::Creation made = clsTask::Creation::of(store.clock());
    readTasks(store, tasks,
              [&store, &made] { return std::make_shared<clsTask>(store.clock(), made); });
    return tasks;
}

}  // namespace velmora
