#include "tasks/taskstore.h"

#include <utility>

namespace velmora {

TaskStore::TaskStore(QString directory, const Clock& clock, MessageBoxes& boxes)
    : directory_(std::move(directory)), clock_(clock), boxes_(boxes) {}

QString TaskStore::databasePath() const { return directory_ + QStringLiteral("/tasks.mdb"); }

void TaskStore::save(clsTask&) {}

}  // namespace velmora
