#include "scheduler/minutegate.h"

namespace velmora {

namespace {
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
}  // namespace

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
