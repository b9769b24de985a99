// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/numbers.h"

#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <optional>

namespace velmora {

inline constexpr std::int64_t SecondsPerMinute = 60;
inline constexpr std::int64_t SecondsPerDay = 86400;
inline constexpr std::int64_t MinutesPerDay = 1440;
// The Unix epoch, 1 January 1970 00:00, in seconds from day zero.
inline constexpr std::int64_t UnixEpochSeconds = 25569 * SecondsPerDay;

// Minute numbers: whole minutes counted from day zero, a moment's seconds
// dropped (rounded down, also before day zero).
// The minute the second s (from day zero) lies in.
constexpr std::int64_t minuteOfSecond(std::int64_t s) {
    return floorDiv(s, SecondsPerMinute);
}
// The first minute that starts at or after the second s.
constexpr std::int64_t minuteFromSecond(std::int64_t s) {
    return ceilDiv(s, SecondsPerMinute);
}
// The second the minute starts at (its second 0).
constexpr std::int64_t minuteStartSecond(std::int64_t minute) {
    return minute * SecondsPerMinute;
}
// The minute a millisecond count from day zero lies in.
constexpr std::int64_t minuteOfMsecs(std::int64_t msecs) {
    return floorDiv(msecs, SecondsPerMinute * 1000);
}

// A local date and time of day in whole seconds, counted from day zero,
// 30 December 1899 00:00. A date without a time lies at midnight; a time
// without a date lies on day zero. Comparisons are on the whole value.
class DateTime {
  public:
    constexpr DateTime() = default;
    static constexpr DateTime fromSeconds(std::int64_t s) { return DateTime(s); }
    // Calendar date at midnight. The caller passes a valid date.
    static DateTime fromDate(int year, int month, int day);
    static constexpr DateTime fromTime(int hour, int minute, int second) {
        return DateTime(std::int64_t{hour} * 3600 + std::int64_t{minute} * 60 + second);
    }
    static DateTime fromParts(int year, int month, int day, int hour, int minute, int second);
    // The start of a minute number.
    static constexpr DateTime fromMinuteNumber(std::int64_t minute) {
        return DateTime(minuteStartSecond(minute));
    }

    constexpr std::int64_t seconds() const { return s_; }
    // Whole days since day zero (negative before it). Inline: the minute
    // check asks for today's date for every task.
    constexpr std::int32_t days() const {
        return static_cast<std::int32_t>(floorDiv(s_, SecondsPerDay));
    }
    constexpr DateTime datePart() const { return DateTime(std::int64_t{days()} * SecondsPerDay); }
    constexpr DateTime timePart() const { return DateTime(s_ - datePart().s_); }
    // The minute number of the minute the moment lies in, and its start.
    constexpr std::int64_t minuteNumber() const { return minuteOfSecond(s_); }
    constexpr DateTime minuteStart() const { return fromMinuteNumber(minuteNumber()); }

    int year() const;
    int month() const;
    int day() const;
    int hour() const;
    int minute() const;
    int second() const;
    // 1 Monday ... 7 Sunday, whatever the locale. Day zero was a Saturday.
    constexpr int weekdayFromMonday() const {
        const std::int64_t d = std::int64_t{days()} + 5;
        return static_cast<int>(floorMod(d, 7)) + 1;
    }

    constexpr auto operator<=>(const DateTime&) const = default;

  private:
    constexpr explicit DateTime(std::int64_t s) : s_(s) {}
    std::int64_t s_ = 0;
};

// True for a date (d.m.yy, d.m.yyyy, yyyy-m-d), a time of day (h:mm, h:mm:ss)
// or a date, blanks and a time; blanks around are allowed. The calendar is
// checked. Allocates nothing.
bool acceptsDateText(QStringView text);
// The value of an accepted text; nothing for any other text.
std::optional<DateTime> parseDateText(QStringView text);

// The Gregorian calendar, for every unit that counts days: whether a year
// has 29 February, how long a month is (1..12), and whether a date exists.
bool isLeapYear(int year);
int daysInMonth(int year, int month);
bool isCalendarDate(int year, int month, int day);

// The short date format: dd.MM.yyyy.
QString shortDateText(DateTime date);
// 0..99 with two digits.
QString twoDigits(int n);
// A time of day as the program writes it: «HH:MM» (seconds dropped).
QString clockText(int hour, int minute);
QString clockText(DateTime moment);
// The same text for hour and minute (0..23, 0..59), made once for the
// program: a shared copy, which costs no allocation.
const QString& sharedClockText(int hour, int minute);
// A moment as the program shows it: «dd.MM.yyyy HH:mm» (seconds dropped),
// and with the seconds, «dd.MM.yyyy HH:mm:ss».
QString momentText(DateTime moment);
QString momentTextWithSeconds(DateTime moment);

// The minute number of b minus that of a, where the minute number is
// days × MinutesPerDay + hours × 60 + minutes, seconds dropped. Throws the overflow
// error when the result does not fit in 32 bits.
std::int32_t minuteBoundaries(DateTime a, DateTime b);

}  // namespace velmora
