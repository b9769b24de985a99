#pragma once

#include "platform/datetime.h"

#include <optional>

namespace velmora {

class ClockGaps;
class clsTask;

// The start of the first minute at or after `from` in which a regular minute
// check fires the task (the start-up check and the catching up after a jump
// of the clock are not counted); nothing when it never fires again.
//
// It follows the check's rules exactly: the due rules of the task's type, a
// once-only task at its time to the second, a periodic one on the grid of
// its interval counted from its anchor (a span the check cannot compute
// fires nothing), interval 0 in every due minute. It reads the task through
// its readers, as the check does. Computed, not found by trying minutes.
//
// Times are local wall-clock times. A minute the local clock jumps over when
// it is put forward is never checked, so it is never the answer; a minute the
// clock shows twice is given once. The first form asks the system's local
// time zone, the second the gaps given.
std::optional<DateTime> nextRun(clsTask& task, DateTime from);
std::optional<DateTime> nextRun(clsTask& task, DateTime from, const ClockGaps& gaps);

}  // namespace velmora
