#pragma once

#include "platform/datetime.h"

#include <cstdint>
#include <optional>

namespace velmora {

// Decides on each timer tick whether the minute check runs, and with which
// check time. Every minute of the clock is checked once, by the first tick
// that sees it, with the check time at second 0 of that minute, however late
// in the minute the tick comes; a timer of one second does not promise a
// tick inside second 0. Minutes that the clock jumps over are not checked;
// after the clock is set back, minutes are checked again as they come.
class MinuteGate {
  public:
    // The start-up check: it covers the minute of its reading.
    void startupCheck(std::int64_t nowMsecs);
    // The check time for a tick at nowMsecs, or nothing when its minute has
    // been checked already.
    std::optional<DateTime> tick(std::int64_t nowMsecs);

    // Milliseconds from nowMsecs to just after the clock's next whole second,
    // where the next tick is due: 1 to 1000, plus a small margin so that a
    // tick never lands just before the second it is meant for.
    static int nextTickDelay(std::int64_t nowMsecs);
    static constexpr int TickMarginMsecs = 1;

  private:
    std::optional<std::int64_t> lastMinute_;
};

}  // namespace velmora
