// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/datetime.h"

#include "platform/apperror.h"

#include <gtest/gtest.h>

#include "allocationcounter.h"
#include "qtprinters.h"

namespace velmora {
namespace {

// Checks the reading and writing of date texts and the arithmetic on DateTime, a count of seconds
// from day zero, 30 December 1899. One table of texts with expected values drives both the parsing
// test and the allocation test, so a row added here is checked by both. The later tests carry
// their own small tables: they write dates and parse them back, split moments into parts, count
// minutes on both sides of day zero and compare two ways of parsing the same text. The tests don't
// depend on each other's order.
struct Text {
    const char16_t* text;
    std::optional<DateTime> value;  // nothing: not accepted
};

// Two-digit years turn over between 29 and 30: 31.12.29 is read as 2029, while 1.1.30 is 1930. A
// time without a date lands on day zero, so 9:30 equals fromTime(9, 30, 0).
const Text Texts[] = {
    // Dates as the program writes them and as they are typed with dots.
    {u"17.12.2007", DateTime::fromDate(2007, 12, 17)},
    {u"01.02.2008", DateTime::fromDate(2008, 2, 1)},
    {u"1.2.2008", DateTime::fromDate(2008, 2, 1)},
    {u"1.2.08", DateTime::fromDate(2008, 2, 1)},
    {u"31.12.29", DateTime::fromDate(2029, 12, 31)},
    {u"1.1.30", DateTime::fromDate(1930, 1, 1)},
    {u"29.02.2008", DateTime::fromDate(2008, 2, 29)},
    {u"30.12.1899", DateTime::fromDate(1899, 12, 30)},
    {u"2007-12-17", DateTime::fromDate(2007, 12, 17)},
    // Times with and without a leading zero, on day zero.
    {u"9:30", DateTime::fromTime(9, 30, 0)},
    {u"09:30", DateTime::fromTime(9, 30, 0)},
    {u"00:00", DateTime::fromTime(0, 0, 0)},
    {u"23:59", DateTime::fromTime(23, 59, 0)},
    {u"9:30:15", DateTime::fromTime(9, 30, 15)},
    {u" 09:00", DateTime::fromTime(9, 0, 0)},
    {u"09:00 ", DateTime::fromTime(9, 0, 0)},
    // A date, one blank, a time: the anchor of a repeating task.
    {u"17.12.2007 09:00", DateTime::fromParts(2007, 12, 17, 9, 0, 0)},
    {u"17.12.2007 9:05", DateTime::fromParts(2007, 12, 17, 9, 5, 0)},
    {u"1.2.08  23:59:59", DateTime::fromParts(2008, 2, 1, 23, 59, 59)},
    // Not dates.
    {u"", std::nullopt},
    {u" ", std::nullopt},
    {u"abc", std::nullopt},
    {u"99:00", std::nullopt},
    {u"24:00", std::nullopt},
    {u"9:60", std::nullopt},
    {u"9:30:60", std::nullopt},
    {u"9:", std::nullopt},
    {u":30", std::nullopt},
    {u"9:300", std::nullopt},
    {u"9.30", std::nullopt},
    {u"31.02.2026", std::nullopt},
    {u"29.02.2007", std::nullopt},
    {u"0.1.2008", std::nullopt},
    {u"1.13.2008", std::nullopt},
    {u"12.05.", std::nullopt},
    {u"12.05", std::nullopt},
    {u"12.05.202", std::nullopt},
    {u"12.05.20261", std::nullopt},
    {u"12.05.2026x", std::nullopt},
    {u"12.05.2026 abc", std::nullopt},
    {u"12.05.2026 25:00", std::nullopt},
    {u"09:00 12.05.2026", std::nullopt},
    {u"12/05/2026", std::nullopt},
    {u"2007-02-30", std::nullopt},
    {u"2007-12", std::nullopt},
    {u"\u0661\u0662:\u0663\u0660", std::nullopt},  // digits of another script
};

TEST(DateText, AcceptsAndParsesTheProgramsTexts) {
    for (const Text& c : Texts) {
        const QStringView text(c.text);
        SCOPED_TRACE(text.toString().toStdString());
        // Both functions are held to the same optional, so a text accepted by one and refused by
        // the other fails here. For a refused text the parser must return an empty optional.
        EXPECT_EQ(acceptsDateText(text), c.value.has_value());
        EXPECT_EQ(parseDateText(text), c.value);
    }
}

TEST(DateText, ParsingAllocatesNothing) {
    // Without a working counter the comparison at the end would pass for any parser, hence the
    // skip here and the probe string below, which must raise the count.
    if (!testing::allocationCounting()) GTEST_SKIP() << "allocations are not counted here";
    const long start = testing::allocationCount();
    { const QString probe(100, QLatin1Char('x')); }
    ASSERT_GT(testing::allocationCount(), start) << "the counter counts";
    // Read after the probe and its assertion, so that their allocations stay out of the measured
    // span. The loop has no SCOPED_TRACE for the same reason: building its message would allocate.
    const long before = testing::allocationCount();
    int accepted = 0;
    for (const Text& c : Texts) {
        accepted += acceptsDateText(QStringView(c.text)) ? 1 : 0;
        accepted += parseDateText(QStringView(c.text)) ? 1 : 0;
    }
    EXPECT_EQ(testing::allocationCount(), before);
    // Shows that the loop also went through accepted texts and not just through early refusals.
    EXPECT_GT(accepted, 0);
}

TEST(DateText, TodaysTextParsesBackToTheSameDay) {
    // Steps of 13 whole days keep d at midnight, which the comparison needs, since the text
    // carries no time of day. They also visit varying days of the month up to the end of 2100.
    for (DateTime d = DateTime::fromDate(1899, 12, 30); d < DateTime::fromDate(2101, 1, 1);
         d = DateTime::fromSeconds(d.seconds() + 86400 * 13)) {
        const QString text = shortDateText(d);
        // Ten characters mean a four-digit year. With two digits, 1930 and 2030, both in this
        // range, would give the same text and could not be read back.
        ASSERT_EQ(text.size(), 10) << d.days();
        ASSERT_EQ(parseDateText(text), d) << text.toStdString();
    }
    // The time of day is dropped, not rounded: one second before midnight still gives the same
    // day.
    EXPECT_EQ(shortDateText(DateTime::fromParts(2008, 2, 1, 23, 59, 59)), "01.02.2008");
}

TEST(DateText, TwoDigits) {
    const struct {
        int n;
        const char* text;
    } cases[] = {{0, "00"}, {5, "05"}, {10, "10"}, {59, "59"}, {99, "99"}};
    for (const auto& c : cases) EXPECT_EQ(twoDigits(c.n), QString::fromLatin1(c.text)) << c.n;
}

TEST(DateTime, PartsAndWeekdays) {
    const DateTime t = DateTime::fromParts(2007, 12, 17, 9, 5, 40);
    EXPECT_EQ(t.year(), 2007);
    EXPECT_EQ(t.month(), 12);
    EXPECT_EQ(t.day(), 17);
    EXPECT_EQ(t.hour(), 9);
    EXPECT_EQ(t.minute(), 5);
    EXPECT_EQ(t.second(), 40);
    EXPECT_EQ(t.datePart(), DateTime::fromDate(2007, 12, 17));
    EXPECT_EQ(t.timePart(), DateTime::fromTime(9, 5, 40));
    EXPECT_EQ(DateTime::fromDate(1899, 12, 30).seconds(), 0);

    // Monday is 1 and Sunday 7. 25 December 1899 lies five days before day zero and must still
    // come out as Monday, and a time of 23:59:59 must not tip the date into the next weekday.
    const struct {
        DateTime date;
        int weekday;
    } cases[] = {
        {DateTime::fromDate(2007, 12, 17), 1}, {DateTime::fromDate(2007, 12, 23), 7},
        {DateTime::fromDate(2008, 2, 29), 5},  {DateTime::fromDate(1899, 12, 30), 6},
        {DateTime::fromDate(1899, 12, 25), 1}, {DateTime::fromParts(2007, 12, 18, 23, 59, 59), 2}};
    for (const auto& c : cases) EXPECT_EQ(c.date.weekdayFromMonday(), c.weekday) << c.date.days();
}

TEST(DateTime, MinuteBoundaries) {
    const auto at = [](int d, int h, int m, int s) {
        return DateTime::fromParts(2007, 12, d, h, m, s);
    };
    // What counts is the minute marks crossed, not the time elapsed: 9:00:59 to 9:01:00 is 1 after
    // a single second, 9:00:00 to 9:00:59 is 0, and going backwards gives a negative count. From
    // second -1 to 0 is 1, because second -1 belongs to minute -1.
    const struct {
        DateTime a, b;
        std::int32_t minutes;
    } cases[] = {
        {at(17, 9, 0, 59), at(17, 9, 1, 0), 1},
        {at(17, 9, 0, 0), at(17, 9, 0, 59), 0},
        {at(17, 9, 1, 0), at(17, 9, 0, 59), -1},
        {at(17, 23, 59, 59), at(18, 0, 0, 0), 1},
        {at(17, 9, 0, 0), at(18, 9, 0, 0), 1440},
        {DateTime::fromTime(9, 0, 0), at(17, 9, 0, 0),
         DateTime::fromDate(2007, 12, 17).days() * 1440},
        {DateTime::fromSeconds(-1), DateTime::fromSeconds(0), 1},
    };
    for (const auto& c : cases) EXPECT_EQ(minuteBoundaries(c.a, c.b), c.minutes) << c.b.seconds();

    try {
        // 2^40 seconds are about 18.3 billion minutes, beyond the 2147483647 that a 32-bit result
        // can hold, so the call must throw instead of wrapping.
        minuteBoundaries(DateTime::fromSeconds(0), DateTime::fromSeconds(std::int64_t{1} << 40));
        ADD_FAILURE() << "no overflow";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), errnum::Overflow);
    }
}

// Minute numbers round down (also before day zero); the first minute from a
// second rounds up.
TEST(DateTime, MinuteNumbersAndMomentTexts) {
    // For second -61 the quotient is a little below -1: rounding down gives minute -2, rounding up
    // gives -1. Plain integer division cuts toward zero and would give -1 for both, so the
    // negative rows catch it.
    const struct {
        std::int64_t second, minute, from;
    } cases[] = {
        {0, 0, 0},  {1, 0, 1},   {59, 0, 1},    {60, 1, 1},
        {61, 1, 2}, {-1, -1, 0}, {-60, -1, -1}, {-61, -2, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        EXPECT_EQ(minuteOfSecond(c.second), c.minute);
        EXPECT_EQ(minuteFromSecond(c.second), c.from);
        // Adding 999 takes the last millisecond of the second, which must stay in the same minute:
        // second -1 becomes -1 ms, still minute -1.
        EXPECT_EQ(minuteOfMsecs(c.second * 1000 + 999), c.minute);
        EXPECT_EQ(DateTime::fromSeconds(c.second).minuteNumber(), c.minute);
        EXPECT_EQ(DateTime::fromSeconds(c.second).minuteStart().seconds(), c.minute * 60);
        EXPECT_EQ(DateTime::fromMinuteNumber(c.minute).seconds(), minuteStartSecond(c.minute));
    }
    EXPECT_EQ(minuteOfMsecs(-1), -1);
    const DateTime t = DateTime::fromParts(2007, 1, 2, 3, 4, 5);
    EXPECT_EQ(momentText(t), QStringLiteral("02.01.2007 03:04"));
    EXPECT_EQ(momentTextWithSeconds(t), QStringLiteral("02.01.2007 03:04:05"));
    // Seconds are cut off, so the last second of the year does not round into the next one.
    EXPECT_EQ(momentText(DateTime::fromParts(2007, 12, 31, 23, 59, 59)),
              QStringLiteral("31.12.2007 23:59"));
}

// The calendar every unit counts days by: the century rule both ways.
TEST(Calendar, LeapYearsAndMonthLengths) {
    const struct {
        int year, month, days;
    } cases[] = {{2027, 2, 28}, {2028, 2, 29}, {1900, 2, 28}, {2000, 2, 29},
                 {2027, 1, 31}, {2027, 4, 30}, {2027, 12, 31}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1-%2").arg(c.year).arg(c.month).toStdString());
        EXPECT_EQ(daysInMonth(c.year, c.month), c.days);
        // The expected answer is derived from the row, which works only while rows for months
        // other than February use common years. A row such as April 2028 would wrongly expect
        // false.
        EXPECT_EQ(isLeapYear(c.year), c.month == 2 && c.days == 29);
        EXPECT_TRUE(isCalendarDate(c.year, c.month, c.days));
        EXPECT_FALSE(isCalendarDate(c.year, c.month, c.days + 1));
    }
    EXPECT_FALSE(isCalendarDate(2027, 13, 1));
    EXPECT_FALSE(isCalendarDate(2027, 1, 0));
    EXPECT_EQ(clockText(DateTime::fromParts(2007, 1, 2, 3, 4, 5)), QStringLiteral("03:04"));
    EXPECT_EQ(clockText(23, 59), QStringLiteral("23:59"));
}

// The forms the program writes (dd.MM.yyyy, HH:mm, H:mm) are read by a
// short path; a leading blank sends the same text through the general one.
// Both must agree on every text.
TEST(DateText, WrittenFormsReadAsTheGeneralParserReadsThem) {
    // Several texts have the right length but a wrong character, such as the letter O in
    // 17.12.20O7, so a short path that looks only at length or separators is caught.
    const char* texts[] = {"09:00",      "9:30",       "00:00",      "23:59",      "24:00",
                           "23:60",      "9:60",       "99:99",      "17.12.2007", "31.12.9999",
                           "29.02.2008", "29.02.2007", "31.04.2007", "00.01.2007", "01.13.2007",
                           "01.01.0099", "01.01.0100", "1a:00",      "17.12.20O7", "17-12-2007"};
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        const QString text = QString::fromLatin1(t);
        const QString general = QStringLiteral(" ") + text;
        EXPECT_EQ(acceptsDateText(text), acceptsDateText(general));
        EXPECT_EQ(parseDateText(text), parseDateText(general));
    }
    // Agreement alone would also hold if both paths were wrong in the same way, so a few results
    // are fixed outright.
    EXPECT_EQ(parseDateText(u"9:30"), DateTime::fromTime(9, 30, 0));
    EXPECT_EQ(parseDateText(u"17.12.2007"), DateTime::fromDate(2007, 12, 17));
    EXPECT_FALSE(acceptsDateText(u"24:00"));
    EXPECT_FALSE(acceptsDateText(u"29.02.2007"));
}

}  // namespace
}  // namespace velmora
