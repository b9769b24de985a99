// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/datetime.h"

#include "platform/apperror.h"
#include "platform/numbers.h"

#include <QStringBuilder>

#include <algorithm>
#include <array>
#include <limits>

namespace velmora {

namespace {

// Days from 1970-01-01 to a civil date (H. Hinnant's algorithm).
constexpr std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // The year is counted from 1 March, so January and February belong to the year before and a
    // leap day falls at the very end of it.
    y -= m <= 2 ? 1 : 0;
    // Division truncates toward zero, so negative years are shifted by 399 first to round down.
    // That keeps yoe within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Months run from March as 0 to February as 11. For 30 December 1899 the month is 9, (153 * 9
    // + 2) / 5 gives 275 days before it, and doy is 304.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day count from 1 March of year 0 to 1970-01-01. 30 December 1899 ends up as 4
    // * 146097 + 109511 - 719468 = -25569.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    int year;
    int month;
    int day;
};

// The inverse of daysFromCivil, with the same 400-year eras and years that start in March. Day 0
// gives era 4, yoe 369, doy 306 and month index 10, which is 1 January 1970.
constexpr Civil civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // The leap days are taken out before dividing by 365. The last term matters only on the final
    // day of an era: for doe 146096 it makes 145999 / 365 = 399, where 146000 would give a year
    // 400 that the era does not have.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // January and February were counted in the previous March-based year, so the calendar year is
    // one higher for them.
    return {static_cast<int>(y + (m <= 2 ? 1 : 0)), static_cast<int>(m), static_cast<int>(d)};
}

// Day zero, 30 December 1899, counted from 1970-01-01.
constexpr std::int64_t DayZero = -UnixEpochSeconds / SecondsPerDay;
// Ties the constant taken from the header to the calendar arithmetic here; if either changes
// alone, the build stops.
static_assert(DayZero == daysFromCivil(1899, 12, 30));

// A small scanner over UTF-16 text. Every step is bounds-checked; nothing allocates.
class Scanner {
  public:
    explicit Scanner(QStringView t) : p_(t.utf16()), end_(t.utf16() + t.size()) {}

    bool atEnd() const { return p_ == end_; }
    // The end reads as a zero character, so take must not be asked for u'\0': it would match there
    // and step past the end.
    char16_t peek() const { return atEnd() ? u'\0' : *p_; }
    void skipBlanks() {
        while (!atEnd() && (*p_ == u' ' || *p_ == u'\t')) ++p_;
    }
    bool take(char16_t c) {
        if (peek() != c) return false;
        ++p_;
        return true;
    }
    // Reads 1..maxDigits decimal digits; returns the count read (0 when none).
    int digits(int maxDigits, int& value) {
        value = 0;
        int n = 0;
        while (n < maxDigits && !atEnd() && *p_ >= u'0' && *p_ <= u'9') {
            value = value * 10 + (*p_ - u'0');
            ++p_;
            ++n;
        }
        // More digits than allowed make the field invalid.
        if (!atEnd() && *p_ >= u'0' && *p_ <= u'9') return 0;
        return n;
    }
    const char16_t* pos() const { return p_; }
    void reset(const char16_t* p) { p_ = p; }

  private:
    const char16_t* p_;
    const char16_t* end_;
};

// The lower bound refuses a four-digit year such as 0099, which the calendar check alone would let
// through.
bool validDate(int y, int m, int d) {
    return y >= 100 && y <= 9999 && isCalendarDate(y, m, d);
}

// d.m.yy or d.m.yyyy, or yyyy-m-d.
bool scanDate(Scanner& s, int& y, int& m, int& d) {
    const char16_t* start = s.pos();
    int a = 0;
    // The number of digits chooses the form: one or two followed by a dot start a day, four
    // followed by a hyphen start a year.
    const int na = s.digits(4, a);
    if (na == 0) return false;
    if (na <= 2 && s.take(u'.')) {
        int b = 0;
        const int nb = s.digits(2, b);
        if (nb == 0 || !s.take(u'.')) return false;
        int c = 0;
        const int nc = s.digits(4, c);
        if (nc == 2) {
            // Two-digit years fall within 1930 to 2029: 29 becomes 2029 and 30 becomes 1930. Years
            // of one or three digits are refused.
            c += c < 30 ? 2000 : 1900;
        } else if (nc != 4) {
            return false;
        }
        d = a;
        m = b;
        y = c;
        return validDate(y, m, d);
    }
    if (na == 4 && s.take(u'-')) {
        int b = 0;
        int c = 0;
        if (s.digits(2, b) == 0 || !s.take(u'-') || s.digits(2, c) == 0) return false;
        y = a;
        m = b;
        d = c;
        return validDate(y, m, d);
    }
    // Neither date form begins here, as with "12:30", where the digits are read but no dot
    // follows. Other failures return without going back, so scanDateText resets the position
    // itself before it tries a time.
    s.reset(start);
    return false;
}

// h:mm or h:mm:ss, hours 0-23, minutes and seconds 0-59.
bool scanTime(Scanner& s, int& h, int& mi, int& sec) {
    if (s.digits(2, h) == 0 || !s.take(u':')) return false;
    if (s.digits(2, mi) == 0) return false;
    sec = 0;
    // Seconds are optional, but once the second colon is taken a number must follow, so "12:30:"
    // is refused.
    if (s.take(u':') && s.digits(2, sec) == 0) return false;
    return h <= 23 && mi <= 59 && sec <= 59;
}

constexpr bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
constexpr int digitValue(char16_t c) {
    return c - u'0';
}

// The forms the program writes itself, dd.MM.yyyy, HH:mm and H:mm, read
// without the general scanner: the minute check reads them for every task
// several times a minute. Gives the same answer as the general scanner;
// returns false when the text has none of these forms.
bool scanWrittenForm(QStringView text, bool& accepted, DateTime* out) {
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    // The length is compared before any character is read, so a short or empty text is never
    // indexed past its end.
    if ((n == 5 && isDigit(p[0]) && isDigit(p[1]) && p[2] == u':' && isDigit(p[3]) &&
         isDigit(p[4])) ||
        (n == 4 && isDigit(p[0]) && p[1] == u':' && isDigit(p[2]) && isDigit(p[3]))) {
        const int h = n == 5 ? digitValue(p[0]) * 10 + digitValue(p[1]) : digitValue(p[0]);
        // Counting from the end finds the minutes in both the four- and the five-character form.
        const int mi = digitValue(p[n - 2]) * 10 + digitValue(p[n - 1]);
        accepted = h <= 23 && mi <= 59;
        if (accepted && out) *out = DateTime::fromTime(h, mi, 0);
        return true;
    }
    if (n == 10 && isDigit(p[0]) && isDigit(p[1]) && p[2] == u'.' && isDigit(p[3]) &&
        isDigit(p[4]) && p[5] == u'.' && isDigit(p[6]) && isDigit(p[7]) && isDigit(p[8]) &&
        isDigit(p[9])) {
        const int d = digitValue(p[0]) * 10 + digitValue(p[1]);
        const int m = digitValue(p[3]) * 10 + digitValue(p[4]);
        const int y = digitValue(p[6]) * 1000 + digitValue(p[7]) * 100 + digitValue(p[8]) * 10 +
                      digitValue(p[9]);
        accepted = validDate(y, m, d);
        if (accepted && out) *out = DateTime::fromDate(y, m, d);
        return true;
    }
    return false;
}

// Both public readers go through here, so a text is accepted exactly when it can be parsed. A null
// out asks for the check alone; on failure out is left untouched.
bool scanDateText(QStringView text, DateTime* out) {
    bool accepted = false;
    if (scanWrittenForm(text, accepted, out)) return accepted;
    Scanner s(text);
    s.skipBlanks();
    const char16_t* start = s.pos();
    int y = 0, m = 0, d = 0, h = 0, mi = 0, sec = 0;
    bool haveDate = scanDate(s, y, m, d);
    bool haveTime = false;
    if (haveDate) {
        const char16_t* afterDate = s.pos();
        s.skipBlanks();
        // A time after a date needs a blank between them. With none, as in "01.02.2024x", the
        // check for leftover text below refuses it, while trailing blanks alone leave a plain
        // date.
        if (s.pos() != afterDate && !s.atEnd()) {
            haveTime = scanTime(s, h, mi, sec);
            if (!haveTime) return false;
        }
    } else {
        s.reset(start);
        haveTime = scanTime(s, h, mi, sec);
        if (!haveTime) return false;
    }
    s.skipBlanks();
    if (!s.atEnd()) return false;
    if (out) {
        // A time without a date stays on day zero: 7:05 gives 25500. With a date the time still
        // counts forward from midnight, even before day zero: 29.12.1899 18:00 is -86400 + 64800 =
        // -21600.
        std::int64_t secs = std::int64_t{h} * 3600 + std::int64_t{mi} * 60 + sec;
        if (haveDate)
            secs +=
                (daysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) - DayZero) *
                SecondsPerDay;
        *out = DateTime::fromSeconds(secs);
    }
    return true;
}

}  // namespace

// The parts are not checked here, so they must already form a real date; scanWrittenForm calls
// validDate first.
DateTime DateTime::fromDate(int year, int month, int day) {
    return DateTime(
        (daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - DayZero) *
        SecondsPerDay);
}

DateTime DateTime::fromParts(int year, int month, int day, int hour, int minute, int second) {
    return DateTime(fromDate(year, month, day).s_ + fromTime(hour, minute, second).s_);
}

// Days are stored from day zero while civilFromDays counts from 1970-01-01, hence the added
// DayZero, here and in month and day.
int DateTime::year() const {
    return civilFromDays(days() + DayZero).year;
}
int DateTime::month() const {
    return civilFromDays(days() + DayZero).month;
}
int DateTime::day() const {
    return civilFromDays(days() + DayZero).day;
}
int DateTime::hour() const {
    return static_cast<int>(timePart().s_ / 3600);
}
int DateTime::minute() const {
    return static_cast<int>(timePart().s_ / 60 % 60);
}
int DateTime::second() const {
    return static_cast<int>(timePart().s_ % 60);
}

bool acceptsDateText(QStringView text) {
    return scanDateText(text, nullptr);
}

std::optional<DateTime> parseDateText(QStringView text) {
    DateTime v;
    if (!scanDateText(text, &v)) return std::nullopt;
    return v;
}

bool isLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table unchecked. isCalendarDate tests the month
// before it calls this.
int daysInMonth(int y, int m) {
    constexpr int DaysOfMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeapYear(y) ? 29 : DaysOfMonth[m - 1];
}

bool isCalendarDate(int y, int m, int d) {
    return m >= 1 && m <= 12 && d >= 1 && d <= daysInMonth(y, m);
}

QString shortDateText(DateTime date) {
    const Civil c = civilFromDays(date.days() + DayZero);
    char16_t buf[10];
    buf[0] = static_cast<char16_t>(u'0' + c.day / 10);
    buf[1] = static_cast<char16_t>(u'0' + c.day % 10);
    buf[2] = u'.';
    buf[3] = static_cast<char16_t>(u'0' + c.month / 10);
    buf[4] = static_cast<char16_t>(u'0' + c.month % 10);
    buf[5] = u'.';
    // The field has exactly four digits: a negative year is written as 0000, and a larger one
    // keeps its last four digits.
    const int y = c.year < 0 ? 0 : c.year % 10000;
    buf[6] = static_cast<char16_t>(u'0' + y / 1000);
    buf[7] = static_cast<char16_t>(u'0' + y / 100 % 10);
    buf[8] = static_cast<char16_t>(u'0' + y / 10 % 10);
    buf[9] = static_cast<char16_t>(u'0' + y % 10);
    // The buffer has no terminating zero, so the length is passed along; QString copies the
    // characters.
    return QString(reinterpret_cast<const QChar*>(buf), 10);
}

// Keeps only the last two digits, so 105 gives "05"; n must not be negative.
QString twoDigits(int n) {
    const char16_t buf[2] = {static_cast<char16_t>(u'0' + n / 10 % 10),
                             static_cast<char16_t>(u'0' + n % 10)};
    return QString(reinterpret_cast<const QChar*>(buf), 2);
}

QString clockText(int hour, int minute) {
    return twoDigits(hour) % QLatin1Char(':') % twoDigits(minute);
}

QString clockText(DateTime moment) {
    return clockText(moment.hour(), moment.minute());
}

QString momentText(DateTime moment) {
    // One text made at once: the command line writes one for every task.
    const QString date = shortDateText(moment.datePart());
    const int hour = moment.hour();
    const int minute = moment.minute();
    // Ten characters of date, a blank and five of time. The text starts uninitialized, so each of
    // the 16 positions must be written below.
    QString text(16, Qt::Uninitialized);
    QChar* out = text.data();
    std::copy(date.cbegin(), date.cend(), out);
    out[10] = QLatin1Char(' ');
    out[11] = QChar(u'0' + hour / 10 % 10);
    out[12] = QChar(u'0' + hour % 10);
    out[13] = QLatin1Char(':');
    out[14] = QChar(u'0' + minute / 10);
    out[15] = QChar(u'0' + minute % 10);
    return text;
}

// The texts are built once, on the first call, and live until the program ends, so the reference
// may be kept. The hour must be 0 to 23 and the minute 0 to 59, since the index is not checked.
const QString& sharedClockText(int hour, int minute) {
    static const std::array<QString, MinutesPerDay> texts = [] {
        std::array<QString, MinutesPerDay> t;
        for (int i = 0; i < MinutesPerDay; ++i)
            t[static_cast<std::size_t>(i)] = clockText(i / 60, i % 60);
        return t;
    }();
    return texts[static_cast<std::size_t>(hour * 60 + minute)];
}

QString momentTextWithSeconds(DateTime moment) {
    return momentText(moment) % QLatin1Char(':') % twoDigits(moment.second());
}

// Negative when b lies in an earlier minute than a. The difference is taken in 64 bits and checked
// before it is narrowed, so a span too large for 32 bits throws instead of wrapping.
std::int32_t minuteBoundaries(DateTime a, DateTime b) {
    const std::int64_t diff = b.minuteNumber() - a.minuteNumber();
    if (diff < std::numeric_limits<std::int32_t>::min() ||
        diff > std::numeric_limits<std::int32_t>::max())
        throw AppError::overflow();
    return static_cast<std::int32_t>(diff);
}

}  // namespace velmora
