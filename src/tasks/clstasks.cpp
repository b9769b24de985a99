#include "tasks/clstasks.h"

#include "platform/apperror.h"
#include "tasks/clstask.h"
#include "tasks/taskstore.h"

namespace velmora {

// Placeholder until the store lands.
clsTasks::clsTasks(QString directory, const Clock& clock, MessageBoxes& boxes)
    : store_(std::make_shared<TaskStore>(std::move(directory), clock, boxes)) {}
clsTasks::~clsTasks() = default;
void clsTasks::addNewTask() {}
void clsTasks::removeTask(std::int16_t) {}
std::int16_t clsTasks::Count() const { return static_cast<std::int16_t>(tasks_.size()); }
const std::shared_ptr<clsTask>& clsTasks::task(std::int16_t index) const {
    if (index < 0 || index >= Count()) throw AppError::indexOutOfRange();
    return tasks_[static_cast<std::size_t>(index)];
}
void clsTasks::Load() { tasks_.clear(); }
void clsTasks::appendTask() {}

}  // namespace velmora
