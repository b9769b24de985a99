#pragma once

// The next-run calculation lives with the task record, so that the task
// list can show it too; this header keeps the scheduler's include working.
#include "tasks/nextrun.h"
