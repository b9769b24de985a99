#pragma once

#include "scheduler/taskcheck.h"
#include "tasks/clstask.h"

#include <memory>
#include <vector>

namespace velmora {

// Runs a whole check of a TaskCheck over plain tasks, through the same walk
// that CheckTasks runs over the collection.
class TaskCheckTestPeer {
  public:
    static void walk(TaskCheck& check, const std::vector<std::shared_ptr<clsTask>>& tasks) {
        check.walk(static_cast<std::int16_t>(tasks.size()), [&tasks](std::int16_t i) -> clsTask& {
            return *tasks[static_cast<std::size_t>(i)];
        });
    }
};

}  // namespace velmora
