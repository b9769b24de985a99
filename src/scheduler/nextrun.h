#pragma once

#include "platform/datetime.h"

#include <optional>

namespace velmora {

class clsTask;

// The start of the first minute at or after `from` in which the minute check
// fires the task (a regular check, not the start-up one); nothing when it
// never fires again. Reads the task through its readers, as the check does.
std::optional<DateTime> nextRun(clsTask& task, DateTime from);

}  // namespace velmora
