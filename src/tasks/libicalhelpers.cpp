// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/libicalhelpers.h"

namespace velmora {

// Sets libical's error mode and converts times between DateTime, icaltimetype and time_t field by
// field. The static initialiser runs once even when several threads call together; later calls
// only pass it.
void prepareLibical() {
    static const bool prepared = [] {
        icalerror_set_errors_are_fatal(0);
        return true;
    }();
    (void)prepared;
}

icaltimetype floatingMoment(DateTime t) {
    icaltimetype v = icaltime_null_time();
    v.year = t.year();
    v.month = t.month();
    v.day = t.day();
    v.hour = t.hour();
    v.minute = t.minute();
    v.second = t.second();
    v.is_date = 0;
    v.zone = nullptr;  // floating: local wall time
    return v;
}

DateTime wallTimeOf(const icaltimetype& t) {
    return DateTime::fromParts(t.year, t.month, t.day, t.is_date ? 0 : t.hour,
                               t.is_date ? 0 : t.minute, t.is_date ? 0 : t.second);
}

DateTime localWallTime(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    // std::tm counts years from 1900 and months from 0: March 2024 arrives as 124 and 2.
    return DateTime::fromParts(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                               tm.tm_sec);
}

std::time_t momentOfLocalWall(DateTime wall) {
    std::tm tm{};
    tm.tm_year = wall.year() - 1900;
    tm.tm_mon = wall.month() - 1;
    tm.tm_mday = wall.day();
    tm.tm_hour = wall.hour();
    tm.tm_min = wall.minute();
    tm.tm_sec = wall.second();
    // With -1 mktime works out itself whether daylight saving applies; 0 would claim standard time
    // and shift summer moments.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

int weekdayFromMonday(icalrecurrencetype_weekday w) {
    // Monday is 2 in libical and becomes 1; Sunday is 1 there and would become 0, so it is set to
    // 7.
    return w == ICAL_SUNDAY_WEEKDAY ? 7 : static_cast<int>(w) - 1;
}

}  // namespace velmora
