#include "scheduler/minutegate.h"

#include "platform/numbers.h"

namespace velmora {

void MinuteGate::startupCheck(std::int64_t nowMsecs) {
    lastMinute_ = floorDiv(nowMsecs, 60000);
}

std::optional<DateTime> MinuteGate::tick(std::int64_t nowMsecs) {
    const std::int64_t minute = floorDiv(nowMsecs, 60000);
    if (lastMinute_ == minute) return std::nullopt;
    lastMinute_ = minute;
    return DateTime::fromSeconds(minute * 60).timePart();
}

int MinuteGate::nextTickDelay(std::int64_t nowMsecs) {
    const std::int64_t intoSecond = nowMsecs - floorDiv(nowMsecs, 1000) * 1000;
    return static_cast<int>(1000 - intoSecond) + TickMarginMsecs;
}

}  // namespace velmora
