// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/clock.h"

#include "platform/numbers.h"

#include <ctime>

namespace velmora {

DateTime Clock::now() const {
    const std::int64_t ms = nowMsecs();
    return DateTime::fromSeconds(secondsFromMsecs(ms));
}

DateTime Clock::today() const {
    return now().datePart();
}

QString Clock::todayText() const {
    const DateTime t = today();
    // The text is built anew only while the cache is null, on the first call, or when the day
    // number has changed.
    if (cachedText_.isNull() || cachedDay_ != t.days()) {
        cachedDay_ = t.days();
        cachedText_ = shortDateText(t);
    }
    return cachedText_;
}

// Counts local wall-clock time, not UTC, so the value jumps when daylight saving begins or ends. A
// leap second, 60 in tm_sec, is held at 59.
std::int64_t SystemClock::nowMsecs() const {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    const time_t secs = ts.tv_sec;
    localtime_r(&secs, &tm);
    const DateTime local =
        DateTime::fromParts(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                            tm.tm_sec > 59 ? 59 : tm.tm_sec);
    return local.seconds() * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace velmora
