// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/repeatrule.h"

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cstring>

namespace velmora {
namespace {

// Checks repeat rules from their text to their dates: which texts are read or refused, what parts
// they give, which occurrences follow, and how found answers are reused. A test reads a rule with
// RepeatRule::read, looks at ok() or error(), then asks for occurrences from a given first moment.
// That first moment is passed with each ask and is not part of the rule. Found answers outlive the
// rule objects, so tests that count searches or need a fresh one call forgetKept() first. Moments
// are wall times with the seconds at zero.
DateTime at(int y, int mo, int d, int h, int mi) {
    return DateTime::fromParts(y, mo, d, h, mi, 0);
}

// Turns a list into one line, so a failed comparison shows all the dates side by side. The
// separator is a comma and a space, and no date contains a comma; the expansion test relies on
// this when it counts the expected dates. An empty list gives an empty string.
QString shown(const std::vector<DateTime>& list) {
    QStringList out;
    for (const DateTime t : list)
        out << QStringLiteral("%1 %2:%3")
                   .arg(shortDateText(t), twoDigits(t.hour()), twoDigits(t.minute()));
    return out.join(QStringLiteral(", "));
}

// Each rule's occurrences from a moment, worked out on a calendar.
struct Expansion {
    const char* what;
    const char* rule;
    // Dates as YYYYMMDD, separated by commas; empty for none. An exception names a day and no
    // time, so 20270301 takes out the occurrence at 09:00 on 1 March.
    const char* exceptions;
    DateTime start;  // the task's date and time: the first occurrence
    // The search starts here, this minute included: with both start and from at 31.01.2027 08:15,
    // that moment is the first one expected. It may lie before the start, which then comes first.
    DateTime from;
    // The dates in the form shown() writes, in order. Their number also decides how many
    // occurrences are asked for, so an added date lengthens the check by itself.
    const char* expected;
};

TEST(RepeatRuleExpansion, GivesTheOccurrencesACalendarShows) {
    // Rows with COUNT show that it runs from the start and not from the moment asked. For COUNT=3
    // from 6 May 2027 the occurrences are 6, 13 and 20 May; asked from 7 May, two are left. With
    // BYMONTHDAY=-1;COUNT=2 from 15 January, the 15th uses up one although the rule does not name
    // it, so only 31 January follows.
    const Expansion cases[] = {
        {"last day of the month, leap year", "FREQ=MONTHLY;BYMONTHDAY=-1", "",
         at(2028, 1, 31, 10, 0), at(2028, 1, 1, 0, 0),
         "31.01.2028 10:00, 29.02.2028 10:00, 31.03.2028 10:00, 30.04.2028 10:00"},
        {"last day of the month, common year", "FREQ=MONTHLY;BYMONTHDAY=-1", "",
         at(2027, 1, 31, 10, 0), at(2027, 2, 1, 0, 0),
         "28.02.2027 10:00, 31.03.2027 10:00, 30.04.2027 10:00, 31.05.2027 10:00"},
        {"the 31st skips short months", "FREQ=MONTHLY;BYMONTHDAY=31", "", at(2027, 1, 31, 8, 15),
         at(2027, 1, 31, 8, 15),
         "31.01.2027 08:15, 31.03.2027 08:15, 31.05.2027 08:15, 31.07.2027 08:15"},
        {"monthly from the 31st without a day named", "FREQ=MONTHLY", "", at(2027, 1, 31, 8, 15),
         at(2027, 2, 1, 0, 0),
         "31.03.2027 08:15, 31.05.2027 08:15, 31.07.2027 08:15, 31.08.2027 08:15"},
        {"the fifth Friday only where a month has one", "FREQ=MONTHLY;BYDAY=5FR", "",
         at(2027, 1, 29, 18, 0), at(2027, 1, 29, 18, 0),
         "29.01.2027 18:00, 30.04.2027 18:00, 30.07.2027 18:00, 29.10.2027 18:00"},
        {"the second Tuesday", "FREQ=MONTHLY;BYDAY=2TU", "", at(2027, 1, 12, 9, 0),
         at(2027, 1, 13, 0, 0), "09.02.2027 09:00, 09.03.2027 09:00, 13.04.2027 09:00"},
        {"the last working day", "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1", "",
         at(2027, 1, 29, 17, 0), at(2027, 1, 29, 17, 1),
         "26.02.2027 17:00, 31.03.2027 17:00, 30.04.2027 17:00"},
        // Wall time stays 02:30 and 09:00 across the changes of Europe/Berlin
        // (28 March and 31 October 2027): a rule has no zone.
        {"every 2 weeks across the spring change", "FREQ=WEEKLY;INTERVAL=2", "",
         at(2027, 3, 14, 2, 30), at(2027, 3, 14, 2, 30),
         "14.03.2027 02:30, 28.03.2027 02:30, 11.04.2027 02:30"},
        {"every 2 weeks across the autumn change", "FREQ=WEEKLY;INTERVAL=2", "",
         at(2027, 10, 17, 9, 0), at(2027, 10, 18, 0, 0), "31.10.2027 09:00, 14.11.2027 09:00"},
        {"every 2 weeks on Monday and Wednesday", "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE", "",
         at(2027, 1, 4, 7, 0), at(2027, 1, 5, 0, 0),
         "06.01.2027 07:00, 18.01.2027 07:00, 20.01.2027 07:00, 01.02.2027 07:00"},
        {"every 3 days, asked years later", "FREQ=DAILY;INTERVAL=3", "", at(2020, 1, 1, 6, 0),
         at(2027, 4, 1, 0, 0), "03.04.2027 06:00, 06.04.2027 06:00"},
        {"yearly on 29 February", "FREQ=YEARLY", "", at(2028, 2, 29, 12, 0), at(2028, 3, 1, 0, 0),
         "29.02.2032 12:00, 29.02.2036 12:00"},
        {"until a date, that day included", "FREQ=WEEKLY;BYDAY=TH;UNTIL=20270527", "",
         at(2027, 5, 6, 18, 0), at(2027, 5, 6, 0, 0),
         "06.05.2027 18:00, 13.05.2027 18:00, 20.05.2027 18:00, 27.05.2027 18:00"},
        {"ten times: the count includes the first", "FREQ=WEEKLY;COUNT=3", "",
         at(2027, 5, 6, 18, 0), at(2027, 5, 7, 0, 0), "13.05.2027 18:00, 20.05.2027 18:00"},
        {"a first occurrence off the rule counts", "FREQ=MONTHLY;BYMONTHDAY=-1;COUNT=2", "",
         at(2027, 1, 15, 10, 0), at(2027, 1, 1, 0, 0), "15.01.2027 10:00, 31.01.2027 10:00"},
        {"an exception date is left out", "FREQ=MONTHLY;BYMONTHDAY=1", "20270301",
         at(2027, 1, 1, 9, 0), at(2027, 1, 2, 0, 0),
         "01.02.2027 09:00, 01.04.2027 09:00, 01.05.2027 09:00"},
        {"an excepted occurrence still counts", "FREQ=DAILY;COUNT=3", "20270102",
         at(2027, 1, 1, 9, 0), at(2027, 1, 1, 0, 0), "01.01.2027 09:00, 03.01.2027 09:00"},
        {"weekdays only", "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", "", at(2027, 1, 1, 9, 0),
         at(2027, 1, 1, 9, 1), "04.01.2027 09:00, 05.01.2027 09:00, 06.01.2027 09:00"},
        {"an occurrence is found from its own moment", "RRULE:FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=8",
         "", at(2027, 3, 8, 8, 0), at(2030, 3, 8, 8, 0), "08.03.2030 08:00, 08.03.2031 08:00"},
    };
    for (const Expansion& c : cases) {
        SCOPED_TRACE(c.what);
        const RepeatRule rule =
            RepeatRule::read(QString::fromUtf8(c.rule), QString::fromUtf8(c.exceptions));
        // A refused rule has no occurrences, so going on would report a wrong list and hide the
        // reason. The assertion leaves the whole test, and the rows after this one are then not
        // run.
        ASSERT_TRUE(rule.ok()) << rule.error().toStdString();
        const QString expected = QString::fromUtf8(c.expected);
        // One more than expected of a rule that ends, to see it end.
        const bool ends = std::strstr(c.rule, "COUNT") || std::strstr(c.rule, "UNTIL");
        // Dates are counted by their commas. For COUNT=3 the expected text has one comma, so two
        // dates, and three are asked for: a rule that ran on past its end would return the third
        // and fail. For a rule without an end one more would always come, so exactly the expected
        // number is asked for.
        const int n = static_cast<int>(expected.count(QLatin1Char(',')) + 1) + (ends ? 1 : 0);
        EXPECT_EQ(shown(rule.occurrences(c.start, c.from, n)), expected);
    }
}

TEST(RepeatRuleExpansion, EndsWithItsRuleAndOnlyThere) {
    // A rule that never comes again has no occurrence after its first; one
    // far off is found.
    for (const char* text :
         {"FREQ=MONTHLY;BYMONTH=4;BYMONTHDAY=31", "FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30,31",
          // Well formed, though libical refuses to expand it.
          "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30"}) {
        SCOPED_TRACE(text);
        const RepeatRule never = RepeatRule::read(QString::fromUtf8(text));
        ASSERT_TRUE(never.ok());
        // The start is an occurrence even when the rule does not fit it: 1 January is given
        // although these rules name days that no calendar has.
        EXPECT_EQ(never.firstAtOrAfter(at(2027, 1, 1, 9, 0), at(2027, 1, 1, 9, 0)),
                  at(2027, 1, 1, 9, 0));
        // Asked from the next day, the start no longer helps and the search has to end without an
        // answer instead of running on.
        EXPECT_EQ(never.firstAtOrAfter(at(2027, 1, 1, 9, 0), at(2027, 1, 2, 0, 0)), std::nullopt);
    }
    // Days that do come, seldom.
    const RepeatRule seldom = RepeatRule::read(u"FREQ=MONTHLY;BYMONTH=2;BYMONTHDAY=29");
    // 2027 has no 29 February, so the monthly rule passes over every month until February 2028.
    EXPECT_EQ(seldom.firstAtOrAfter(at(2027, 1, 1, 9, 0), at(2027, 1, 2, 0, 0)),
              at(2028, 2, 29, 9, 0));
    const RepeatRule ended = RepeatRule::read(u"FREQ=DAILY;UNTIL=20270103");
    // UNTIL takes in the whole of 3 January, so its 09:00 is the last occurrence. The ask is one
    // minute after it.
    EXPECT_EQ(ended.firstAtOrAfter(at(2027, 1, 1, 9, 0), at(2027, 1, 3, 9, 1)), std::nullopt);
    const RepeatRule leap = RepeatRule::read(u"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29");
    // The longest gap between leap days: 2100 is divisible by 100 but not by 400, so it is no leap
    // year and the next 29 February after 2096 comes in 2104, eight years on.
    EXPECT_EQ(leap.firstAtOrAfter(at(2096, 2, 29, 9, 0), at(2096, 3, 1, 0, 0)),
              at(2104, 2, 29, 9, 0));
}

// Texts a rule must not be: each refused with libical's words or ours, and
// without occurrences.
TEST(RepeatRuleReading, RefusesWhatIsNoRuleWithTheReason) {
    struct Case {
        QString rule;
        QString exceptions;
        QString reason;  // the start of the error
    };
    // The words that open an error taken from libical. A row with this prefix expects libical to
    // have refused the text; the Russian reasons are for texts refused by checks of our own.
    const QString libical = QStringLiteral("MALFORMEDDATA: ");
    // COUNT=2147483648 is the smallest count refused for its size: it is one more than a signed
    // 32-bit integer holds. The row with QChar(0) is joined from pieces because the zero character
    // has to stand inside the text, where a C string would end. The last rows have a good rule and
    // bad exceptions: a wrong form, a day that February lacks, and a comma with no date after it.
    // Each is enough to refuse the whole rule.
    const Case cases[] = {
        {QString(), QString(), QStringLiteral("пустое правило")},
        {QStringLiteral("   "), QString(), QStringLiteral("пустое правило")},
        {QStringLiteral("garbage"), QString(), libical},
        {QStringLiteral("FREQ=MONTHLY;FOO=1"), QString(), libical},
        {QStringLiteral("FREQ=WEEKLY;INTERVAL=0"), QString(), libical},
        {QStringLiteral("FREQ=WEEKLY;INTERVAL=-3"), QString(), libical},
        {QStringLiteral("FREQ=WEEKLY;COUNT=2;UNTIL=20270501"), QString(), libical},
        // More than libical's count holds (it would read another count).
        {QStringLiteral("FREQ=DAILY;COUNT=99999999999"), QString(),
         QStringLiteral("в правиле COUNT=99999999999: столько повторов")},
        {QStringLiteral("FREQ=DAILY;COUNT=2147483648"), QString(),
         QStringLiteral("в правиле COUNT=2147483648: столько повторов")},
        {QStringLiteral("FREQ=MONTHLY;BYMONTHDAY=40"), QString(), libical},
        {QStringLiteral("BYDAY=MO"), QString(), libical},
        {QStringLiteral("FREQ=MONTHLY;BYDAY=9MO"), QString(), QStringLiteral("в BYDAY номер")},
        {QStringLiteral("FREQ=WEEKLY;BYDAY=2TU"), QString(), QStringLiteral("в BYDAY номер")},
        {QStringLiteral("FREQ=HOURLY"), QString(), QStringLiteral("правило повторяет чаще")},
        {QStringLiteral("FREQ=MINUTELY;INTERVAL=5"), QString(),
         QStringLiteral("правило повторяет чаще")},
        {QStringLiteral("FREQ=DAILY;BYHOUR=5"), QString(), QStringLiteral("время дня")},
        {QStringLiteral("FREQ=DAILY;BYMINUTE=5"), QString(), QStringLiteral("время дня")},
        {QStringLiteral("FREQ=MONTHLY;RSCALE=HEBREW"), QString(),
         QStringLiteral("другой календарь")},
        {QStringLiteral("FREQ=DAILY;") + QString(2000, QLatin1Char('X')), QString(),
         QStringLiteral("правило длиннее 1000")},
        {QStringLiteral("FREQ=DAILY") + QChar(0) + QStringLiteral(";COUNT=1"), QString(),
         QStringLiteral("в правиле есть знак")},
        {QStringLiteral("FREQ=DAILY;BYDAY=ПН"), QString(), QStringLiteral("в правиле есть знак")},
        {QStringLiteral("FREQ=DAILY"), QStringLiteral("2027-03-08"),
         QStringLiteral("даты исключений")},
        {QStringLiteral("FREQ=DAILY"), QStringLiteral("20270230"),
         QStringLiteral("даты исключений")},
        {QStringLiteral("FREQ=DAILY"), QStringLiteral("20270301,"),
         QStringLiteral("даты исключений")},
    };
    for (const Case& c : cases) {
        // One of the rules is over two thousand characters long, so the trace keeps only the
        // beginning.
        SCOPED_TRACE(c.rule.left(60).toStdString());
        const RepeatRule rule = RepeatRule::read(c.rule, c.exceptions);
        EXPECT_FALSE(rule.ok());
        // Just the start is compared: what follows may quote the text or be worded by the library.
        EXPECT_TRUE(rule.error().startsWith(c.reason)) << rule.error().toStdString();
        // A refused rule still gives back the text it was read from, unchanged.
        EXPECT_EQ(rule.text(), c.rule);
        // A readable rule would answer this ask with the start itself, nine hours later. No answer
        // therefore shows that even the first occurrence is withheld.
        EXPECT_EQ(rule.firstAtOrAfter(at(2027, 1, 1, 9, 0), at(2027, 1, 1, 0, 0)), std::nullopt);
    }
}

TEST(RepeatRuleReading, GivesTheRulesPartsAndWritesThemBack) {
    using F = RuleParts::Frequency;
    struct Case {
        const char* text;
        F frequency;
        int interval;
        // Weekdays run from 1 for Monday to 7 for Sunday. The second number is the position in the
        // month: 0 when none is given, negative when counted from the end. So WE is {3, 0}, 2SU is
        // {7, 2} and -1FR is {5, -1}.
        std::vector<RuleParts::WeekdayPosition> byDay;
        std::vector<int> byMonthDay;
        std::vector<int> byMonth;
    };
    const Case cases[] = {
        {"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE", F::Weekly, 2, {{1, 0}, {3, 0}}, {}, {}},
        {"FREQ=MONTHLY;BYDAY=-1FR", F::Monthly, 1, {{5, -1}}, {}, {}},
        {"FREQ=MONTHLY;BYDAY=2SU", F::Monthly, 1, {{7, 2}}, {}, {}},
        {"FREQ=MONTHLY;BYMONTHDAY=-1", F::Monthly, 1, {}, {-1}, {}},
        {"FREQ=YEARLY;BYMONTHDAY=8;BYMONTH=3", F::Yearly, 1, {}, {8}, {3}},
        {"FREQ=DAILY;INTERVAL=3", F::Daily, 3, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const RepeatRule rule = RepeatRule::read(QString::fromUtf8(c.text));
        ASSERT_TRUE(rule.ok()) << rule.error().toStdString();
        const RuleParts& p = rule.parts();
        EXPECT_EQ(p.frequency, c.frequency);
        EXPECT_EQ(p.interval, c.interval);
        EXPECT_EQ(p.byDay, c.byDay);
        EXPECT_EQ(p.byMonthDay, c.byMonthDay);
        EXPECT_EQ(p.byMonth, c.byMonth);
        // Nothing in the text fell outside the fields compared above, so writing the parts back
        // can give the full rule.
        EXPECT_FALSE(p.otherParts);
        // The text has to come back character for character. The rows are therefore spelled in the
        // order ruleText writes, with BYMONTHDAY before BYMONTH, and leave out INTERVAL where it
        // is 1.
        EXPECT_EQ(ruleText(p), QString::fromUtf8(c.text));
    }
    const RuleParts until = RepeatRule::read(u"FREQ=WEEKLY;UNTIL=20270530;BYDAY=TH").parts();
    // The end is held as a date at midnight, yet occurrences later on that day still belong to the
    // rule, as the expansion cases with UNTIL show.
    EXPECT_EQ(until.until, DateTime::fromDate(2027, 5, 30));
    EXPECT_EQ(ruleText(until), QStringLiteral("FREQ=WEEKLY;UNTIL=20270530;BYDAY=TH"));
    EXPECT_EQ(RepeatRule::read(u"FREQ=MONTHLY;COUNT=10").parts().count, 10);
    // BYWEEKNO sets the flag: the rule is read, but its parts do not describe it completely.
    EXPECT_TRUE(RepeatRule::read(u"FREQ=YEARLY;BYWEEKNO=20").parts().otherParts);
}

TEST(RepeatRuleReading, ExceptionDatesAreKeptSortedInTheCalendarsForm) {
    // Spaces around the dates, a wrong order and a repeated date are all accepted in the input and
    // gone from the result.
    const auto dates = parseExceptionDates(u" 20270501, 20270308,20270501 ");
    ASSERT_TRUE(dates);
    EXPECT_EQ(*dates, (std::vector<DateTime>{DateTime::fromDate(2027, 3, 8),
                                             DateTime::fromDate(2027, 5, 1)}));
    EXPECT_EQ(exceptionDatesText(*dates), QStringLiteral("20270308,20270501"));
    // The writer sorts as well, and drops the time of day: 10:00 on 1 May is written as 20270501.
    EXPECT_EQ(exceptionDatesText({at(2027, 5, 1, 10, 0), DateTime::fromDate(2027, 3, 8)}),
              QStringLiteral("20270308,20270501"));
    // An empty text is a good list with no dates, unlike the broken texts below, which give no
    // list at all.
    EXPECT_TRUE(parseExceptionDates(u"")->empty());
    EXPECT_EQ(parseExceptionDates(u"2027038"), std::nullopt);
    EXPECT_EQ(parseExceptionDates(u"00000101"), std::nullopt);
}

// A rule's answers are kept and given again: whatever the order of the asks
// (forward, back, the same again, at and around occurrences), each answer is
// the one a fresh search gives.
TEST(RepeatRuleKeptAnswers, AreThoseOfAFreshSearchInAnyOrderOfAsks) {
    struct Case {
        const char* what;
        const char* rule;
        const char* exceptions;
        DateTime start;
        std::vector<DateTime> asks;
    };
    const DateTime s = at(2027, 1, 5, 9, 0);
    // The order matters here: the asks jump forward and back, so a kept answer is met from both
    // sides. 12 January 09:00 is asked twice running, then one second later, when that occurrence
    // is already past. The ask in December 2026 lies before the start.
    const std::vector<DateTime> around = {
        at(2027, 1, 1, 0, 0),   at(2027, 1, 5, 9, 0),
        at(2027, 1, 5, 9, 1),   at(2027, 1, 12, 9, 0),
        at(2027, 1, 12, 9, 0),  DateTime::fromSeconds(at(2027, 1, 12, 9, 0).seconds() + 1),
        at(2027, 1, 6, 0, 0),   at(2027, 3, 1, 0, 0),
        at(2027, 1, 19, 8, 59), at(2027, 1, 20, 0, 0),
        at(2026, 12, 1, 0, 0),  at(2027, 2, 2, 9, 0),
    };
    // The sparse rules have long gaps that one kept answer can serve. With INTERVAL=50 from 1970
    // the years are 1970, 2020 and 2070, so the asks in 2027 and 2040 fall into the same gap,
    // while the one at 1 March 2020 09:00 hits an occurrence.
    const Case cases[] = {
        {"weekly", "FREQ=WEEKLY", "", s, around},
        {"weekly, with exceptions", "FREQ=WEEKLY", "20270112,20270126", s, around},
        {"weekly, three times", "FREQ=WEEKLY;COUNT=3", "", s, around},
        {"weekly, to a date", "FREQ=WEEKLY;UNTIL=20270119", "", s, around},
        {"only the first", "FREQ=YEARLY;BYMONTH=4;BYMONTHDAY=31", "", s, around},
        {"Friday the 13th of February, from 1970",
         "FREQ=DAILY;BYMONTHDAY=13;BYDAY=FR;BYMONTH=2",
         "",
         at(1970, 2, 13, 9, 0),
         {at(2027, 1, 4, 12, 0), at(2027, 1, 4, 12, 1), at(2032, 2, 13, 9, 0),
          at(2032, 2, 13, 9, 1), at(2027, 1, 4, 12, 0), at(1970, 2, 13, 9, 0),
          at(1975, 1, 1, 0, 0)}},
        {"none within the horizon, then one",
         "FREQ=YEARLY;INTERVAL=50;BYMONTH=3",
         "",
         at(1970, 3, 1, 9, 0),
         {at(2027, 1, 4, 12, 0), at(2027, 1, 4, 13, 0), at(2040, 6, 1, 0, 0), at(2027, 1, 4, 12, 0),
          at(2020, 3, 1, 9, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::optional<DateTime>> fresh;
        for (const DateTime from : c.asks) {
            // Forgetting before each ask makes every one of these answers a search of its own, the
            // measure for the second pass.
            RepeatRule::forgetKept();
            fresh.push_back(
                RepeatRule::read(QString::fromUtf8(c.rule), QString::fromUtf8(c.exceptions))
                    .firstAtOrAfter(c.start, from));
        }
        // Forgotten once only: from here on, each ask may use what the asks before it have left.
        RepeatRule::forgetKept();
        const RepeatRule rule =
            RepeatRule::read(QString::fromUtf8(c.rule), QString::fromUtf8(c.exceptions));
        for (std::size_t i = 0; i < c.asks.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(rule.firstAtOrAfter(c.start, c.asks[i]), fresh[i]);
        }
    }
}

// A sparse rule that libical searches for long is searched once for all the
// tasks that have it, and again only when an ask lies past what was found:
// not for a load after a load, not minute by minute.
TEST(RepeatRuleKeptAnswers, OneSearchForManyTasksAndLoads) {
    // The counts below are exact, so nothing kept or counted by an earlier test may remain.
    RepeatRule::forgetKept();
    const QString text = QStringLiteral("FREQ=DAILY;BYMONTHDAY=13;BYDAY=FR;BYMONTH=2");
    const DateTime start = at(1970, 2, 13, 9, 0);
    const DateTime now = at(2027, 1, 4, 12, 0);
    std::vector<RepeatRule> read;
    for (int i = 0; i < 1000; ++i) read.push_back(RepeatRule::read(text));
    // A thousand separate rule objects with the same text, start and moment: the first ask
    // searches, the others take its answer.
    for (const RepeatRule& r : read) EXPECT_EQ(r.firstAtOrAfter(start, now), at(2032, 2, 13, 9, 0));
    EXPECT_EQ(RepeatRule::searches(), 1);
    // A load after a load: the tasks and their rules are let go, then read again.
    read.clear();
    for (int i = 0; i < 1000; ++i) read.push_back(RepeatRule::read(text));
    // Ten hours, minute by minute, each through a different rule object. All these moments lie
    // before the found 13.02.2032, so the same answer holds for them. The 600 minutes stay within
    // the 1000 rules read.
    for (int minute = 0; minute < 600; ++minute)
        (void)read[static_cast<std::size_t>(minute)].firstAtOrAfter(
            start, DateTime::fromMinuteNumber(now.minuteNumber() + minute));
    EXPECT_EQ(RepeatRule::searches(), 1);
    // Another first occurrence is a search of its own; past the one found, too.
    EXPECT_EQ(read[0].firstAtOrAfter(at(1971, 2, 13, 9, 0), now), at(2032, 2, 13, 9, 0));
    EXPECT_EQ(read[0].firstAtOrAfter(start, at(2032, 2, 13, 9, 1)), at(2037, 2, 13, 9, 0));
    // One search from the first load and one for each of the two asks above.
    EXPECT_EQ(RepeatRule::searches(), 3);
}

}  // namespace
}  // namespace velmora
