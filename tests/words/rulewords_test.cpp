// SPDX-License-Identifier: GPL-3.0-or-later
#include "words/rulewords.h"

#include "platform/clockgaps.h"
#include "qtprinters.h"

#include <gtest/gtest.h>

#include "tasks/repeatrule.h"

#include <QDate>

#include <cctype>
#include <functional>
#include <ostream>
#include <set>
#include <string>

namespace velmora {
namespace {

// The time is 10:00 unless given, so rows about days alone need only a date; the seconds are 0 in
// every case.
DateTime at(int y, int mo, int d, int h = 10, int mi = 0) {
    return DateTime::fromParts(y, mo, d, h, mi, 0);
}

// Each rule with the first occurrence it is read from, and its words; a row
// is named after its rule.
struct WordsRow {
    // Also the source of the row's test name, through rowName below.
    const char* rule;
    // Fills in what the rule leaves open: FREQ=WEEKLY from Thursday 07.01.2027 reads «По
    // четвергам», and FREQ=MONTHLY from the 31st names the 31st.
    DateTime start;
    // The whole text, compared exactly. Empty stands for a rule that is not read at all, unlike
    // one that is valid but has no words, for which the rule's own text is shown.
    const char* words;
};

// The number forms follow the last digits, with 11 to 14 apart: 21 takes «Каждый 21 день», 24
// takes «месяца», but 11, 12 and 14 take «дней». An end given as a day and one given as the last
// second of that day read the same.
const WordsRow wordsRows[] = {
    {"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE", at(2027, 1, 4),
     "Каждые 2 недели по понедельникам и средам"},
    {"FREQ=MONTHLY;BYMONTHDAY=-1", at(2027, 1, 31), "Ежемесячно, в последний день"},
    {"FREQ=MONTHLY;BYDAY=2TU", at(2027, 1, 12), "Ежемесячно, во второй вторник"},
    {"FREQ=MONTHLY;BYDAY=-1FR", at(2027, 1, 29), "Ежемесячно, в последнюю пятницу"},
    {"FREQ=MONTHLY;BYDAY=1SU", at(2027, 1, 3), "Ежемесячно, в первое воскресенье"},
    {"FREQ=MONTHLY;BYDAY=2WE", at(2027, 1, 13), "Ежемесячно, во вторую среду"},
    {"FREQ=MONTHLY;BYMONTHDAY=1,15", at(2027, 1, 1), "Ежемесячно, 1-го и 15-го числа"},
    // The parts a rule leaves out come from its first occurrence.
    {"FREQ=MONTHLY", at(2027, 1, 31), "Ежемесячно, 31-го числа"},
    {"FREQ=YEARLY", at(2027, 3, 8), "Ежегодно, 8 марта"},
    {"FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=8", at(2027, 1, 1), "Ежегодно, 8 марта"},
    {"FREQ=WEEKLY", at(2027, 1, 7), "По четвергам"},
    {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1", at(2027, 2, 28), "Ежегодно, в последний день февраля"},
    {"FREQ=YEARLY;BYMONTH=11;BYDAY=4TH", at(2027, 11, 25), "Ежегодно, в четвёртый четверг ноября"},
    {"FREQ=YEARLY;BYMONTH=3,9;BYMONTHDAY=1", at(2027, 3, 1), "Ежегодно, 1 марта и 1 сентября"},
    {"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", at(2027, 1, 4), "По будням"},
    {"FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR", at(2027, 1, 4), "По будням"},
    {"FREQ=WEEKLY;BYDAY=SA,SU", at(2027, 1, 2), "По выходным"},
    {"FREQ=DAILY", at(2027, 1, 4), "Ежедневно"},
    {"FREQ=DAILY;INTERVAL=3", at(2027, 1, 4), "Каждые 3 дня"},
    // Number agreement.
    {"FREQ=DAILY;INTERVAL=5", at(2027, 1, 4), "Каждые 5 дней"},
    {"FREQ=DAILY;INTERVAL=21", at(2027, 1, 4), "Каждый 21 день"},
    {"FREQ=DAILY;INTERVAL=11", at(2027, 1, 4), "Каждые 11 дней"},
    {"FREQ=DAILY;INTERVAL=12", at(2027, 1, 4), "Каждые 12 дней"},
    {"FREQ=DAILY;INTERVAL=14", at(2027, 1, 4), "Каждые 14 дней"},
    {"FREQ=MONTHLY;INTERVAL=4;BYMONTHDAY=15", at(2027, 1, 15), "Каждые 4 месяца, 15-го числа"},
    {"FREQ=MONTHLY;INTERVAL=24;BYMONTHDAY=15", at(2027, 1, 15), "Каждые 24 месяца, 15-го числа"},
    {"FREQ=WEEKLY;INTERVAL=34;BYDAY=FR", at(2027, 1, 8), "Каждые 34 недели по пятницам"},
    {"FREQ=YEARLY;INTERVAL=22", at(2027, 3, 8), "Каждые 22 года, 8 марта"},
    {"FREQ=WEEKLY;INTERVAL=21;BYDAY=FR", at(2027, 1, 8), "Каждую 21 неделю по пятницам"},
    {"FREQ=MONTHLY;INTERVAL=3;BYMONTHDAY=15", at(2027, 1, 15), "Каждые 3 месяца, 15-го числа"},
    {"FREQ=YEARLY;INTERVAL=5", at(2027, 3, 8), "Каждые 5 лет, 8 марта"},
    {"FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1", at(2027, 1, 29),
     "Ежемесячно, в последний будний день"},
    // The end.
    {"FREQ=WEEKLY;BYDAY=TH;UNTIL=20270530", at(2027, 1, 7), "По четвергам, до 30.05.2027"},
    {"FREQ=WEEKLY;BYDAY=TH;UNTIL=20270530T235959", at(2027, 1, 7), "По четвергам, до 30.05.2027"},
    {"FREQ=WEEKLY;BYDAY=TH;COUNT=10", at(2027, 1, 7), "По четвергам, 10 раз"},
    {"FREQ=WEEKLY;BYDAY=TH;COUNT=3", at(2027, 1, 7), "По четвергам, 3 раза"},
    {"FREQ=WEEKLY;BYDAY=TH;COUNT=4", at(2027, 1, 7), "По четвергам, 4 раза"},
    {"FREQ=WEEKLY;BYDAY=TH;COUNT=24", at(2027, 1, 7), "По четвергам, 24 раза"},
    {"FREQ=WEEKLY;BYDAY=TH;COUNT=34", at(2027, 1, 7), "По четвергам, 34 раза"},
    {"FREQ=WEEKLY;BYDAY=TH;COUNT=12", at(2027, 1, 7), "По четвергам, 12 раз"},
    {"FREQ=DAILY;COUNT=1", at(2027, 1, 7), "Ежедневно, 1 раз"},
    // What the words cannot say is said by the rule's own text.
    {"FREQ=YEARLY;BYWEEKNO=20", at(2027, 5, 17), "По правилу FREQ=YEARLY;BYWEEKNO=20"},
    {"FREQ=YEARLY;BYWEEKNO=53;BYDAY=MO", at(2026, 12, 28),
     "По правилу FREQ=YEARLY;BYWEEKNO=53;BYDAY=MO"},
    {"FREQ=MONTHLY;BYDAY=2TU;BYMONTHDAY=13", at(2027, 4, 13),
     "По правилу FREQ=MONTHLY;BYDAY=2TU;BYMONTHDAY=13"},
    {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=13;BYDAY=FR", at(2032, 2, 13),
     "Ежегодно, 13 февраля, если это пятница"},
    {"FREQ=YEARLY;INTERVAL=2;BYDAY=-1SU", at(2027, 12, 26),
     "Каждые 2 года, в последнее воскресенье года"},
    // Not a rule the task's rule reads (its time of day is the task's).
    {"FREQ=DAILY;BYHOUR=9,18", at(2027, 1, 4), ""},
    {"FREQ=HOURLY", at(2027, 1, 4), ""},
    {"FREQ=FORTNIGHTLY", at(2027, 1, 4), ""},
    {"FREQ=DAILY;INTERVAL=0", at(2027, 1, 4), ""},
    {"", at(2027, 1, 4), ""},
    {"'; DROP TABLE TBL_TASKS; --", at(2027, 1, 4), ""},
};

// gtest finds this by the type's namespace and uses it to print the parameter; without it a
// failure would show the bytes of the struct.
void PrintTo(const WordsRow& r, std::ostream* os) {
    *os << r.rule;
}

// Keeps ASCII letters and digits and turns the rest into underscores, as gtest allows no other
// characters: FREQ=DAILY;COUNT=1 becomes FREQ_DAILY_COUNT_1. A rule with nothing to keep, such as
// the empty one, gets a fixed name.
std::string rowName(const char* rule) {
    std::string name;
    // The cast is needed because isalnum is undefined for negative values, which a plain char may
    // hold.
    for (const char* p = rule; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name.empty() || name.find_first_not_of('_') == std::string::npos ? "notARule" : name;
}

class RuleWordsTable : public ::testing::TestWithParam<WordsRow> {};

TEST_P(RuleWordsTable, SaysTheRhythmTheEndAndTheExceptions) {
    const WordsRow& c = GetParam();
    // The row's texts are read as UTF-8 and compared as QStrings, with the start passed along for
    // the parts the rule omits.
    EXPECT_EQ(ruleWords(QString::fromUtf8(c.rule), c.start), QString::fromUtf8(c.words));
}

INSTANTIATE_TEST_SUITE_P(Rules, RuleWordsTable, ::testing::ValuesIn(wordsRows),
                         [](const ::testing::TestParamInfo<WordsRow>& i) {
                             // The index keeps names unique where two rules differ only in
                             // punctuation, which rowName drops.
                             return rowName(i.param.rule) + "_" + std::to_string(i.index);
                         });

// The words against what libical fires for the same rule: each row's
// `means` is what its words say, written from the words alone; over eight
// years from the start, the days libical gives are exactly the days it
// names. A word that says another rule fails here, not only its text.
struct MeaningRow {
    const char* name;
    const char* rule;
    DateTime start;
    const char* words;
    // Answers for a single day whether the words promise a firing on it. It must not be derived
    // from the rule, or a mistake made in both would go unseen.
    std::function<bool(const QDate&)> means;
};

class RuleWordsAgainstFirings : public ::testing::TestWithParam<MeaningRow> {};

TEST_P(RuleWordsAgainstFirings, SayTheDaysLibicalFires) {
    const MeaningRow& r = GetParam();
    // The words come first, so a failure below is known to concern the very text that `means` was
    // written from.
    EXPECT_EQ(ruleWords(QString::fromUtf8(r.rule), r.start).toStdString(), r.words);
    const RepeatRule rule = RepeatRule::read(QString::fromUtf8(r.rule));
    // Fatal, as the firings of a rule that was not read would say nothing about its words.
    ASSERT_TRUE(rule.ok()) << rule.error().toStdString();
    const QDate first(r.start.year(), r.start.month(), r.start.day());
    // Eight years take in leap years as well as common ones, which the rows about February and the
    // days of the year need.
    const QDate last = first.addYears(8);
    std::set<QDate> fired;
    // Breaking off at the first day past the end relies on the occurrences coming in ascending
    // order. The set then holds days without their time.
    for (const DateTime t : rule.occurrences(r.start, r.start, 5000)) {
        const QDate d(t.year(), t.month(), t.day());
        if (d > last) break;
        // The rule moves only the day; the time of day has to stay that of the start.
        EXPECT_EQ(t.timePart(), r.start.timePart());
        fired.insert(d);
    }
    // Without this, a rule that fired on no day would pass against a `means` that is never true.
    ASSERT_FALSE(fired.empty());
    // Goes through every day, both ends included, so a firing the words do not promise fails just
    // like a promised day without one.
    for (QDate d = first; d <= last; d = d.addDays(1))
        EXPECT_EQ(fired.count(d) == 1, r.means(d)) << d.toString(Qt::ISODate).toStdString();
}

// Days 1 to 7 of the year hold the first of each weekday, days 8 to 14 the second. 17.05.2027 is
// day 137, and 136 / 7 + 1 is 20, so this Monday is the 20th.
bool nthWeekdayOfYear(const QDate& d, int weekday, int n) {
    return d.dayOfWeek() == weekday && (d.dayOfYear() - 1) / 7 + 1 == n;
}

// The last one is the one with no room for another week after it. Friday 29.01.2027 qualifies, as
// 36 is past 31; the 22nd does not, as 29 is not.
bool lastWeekdayOfMonth(const QDate& d, int weekday) {
    return d.dayOfWeek() == weekday && d.day() + 7 > d.daysInMonth();
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RuleWordsAgainstFirings,
    ::testing::Values(
        // Every Monday of the year, not those of one month.
        MeaningRow{"YearlyMondays", "FREQ=YEARLY;BYDAY=MO", at(2027, 1, 4), "По понедельникам",
                   [](const QDate& d) { return d.dayOfWeek() == 1; }},
        // The 20th Monday of the year, not of May.
        MeaningRow{"Yearly20thMonday", "FREQ=YEARLY;BYDAY=20MO", at(2027, 5, 17),
                   "Ежегодно, в 20-й понедельник года",
                   [](const QDate& d) { return nthWeekdayOfYear(d, 1, 20); }},
        // Both parts limit each other: Friday the 13th only.
        MeaningRow{"Friday13th", "FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13", at(2027, 8, 13),
                   "Ежемесячно, 13-го числа, если это пятница",
                   [](const QDate& d) { return d.day() == 13 && d.dayOfWeek() == 5; }},
        MeaningRow{"LastFriday", "FREQ=MONTHLY;BYDAY=-1FR", at(2027, 1, 29),
                   "Ежемесячно, в последнюю пятницу",
                   [](const QDate& d) { return lastWeekdayOfMonth(d, 5); }},
        MeaningRow{"LastWorkday", "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1", at(2027, 1, 29),
                   "Ежемесячно, в последний будний день",
                   [](const QDate& d) {
                       // Steps back over the weekend at the month's end, two days at most: January
                       // 2027 ends on a Sunday, so the 31st leads to Friday the 29th.
                       QDate l(d.year(), d.month(), d.daysInMonth());
                       while (l.dayOfWeek() > 5) l = l.addDays(-1);
                       return d == l;
                   }},
        MeaningRow{"EveryOtherWeekMondayWednesday", "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE",
                   at(2027, 1, 4), "Каждые 2 недели по понедельникам и средам",
                   [](const QDate& d) {
                       // Weeks are counted from the start, which is a Monday, so each runs from
                       // Monday to Sunday. 13.01.2027 is 9 days on, in week 1, and is left out;
                       // 18.01.2027 is 14 days on, in week 2, and counts. No day before the start
                       // is asked about, so the division never sees a negative number.
                       const qint64 week = QDate(2027, 1, 4).daysTo(d) / 7;
                       return (d.dayOfWeek() == 1 || d.dayOfWeek() == 3) && week % 2 == 0;
                   }},
        MeaningRow{"LastDayOfFebruary", "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1", at(2027, 2, 28),
                   "Ежегодно, в последний день февраля",
                   [](const QDate& d) { return d.month() == 2 && d.day() == d.daysInMonth(); }}),
    [](const ::testing::TestParamInfo<MeaningRow>& info) { return std::string(info.param.name); });

// Exceptions come last, after the count, and only their dates are shown.
TEST(RuleWords, NamesTheExceptionsAfterTheEnd) {
    const QString rule = QStringLiteral("FREQ=MONTHLY;BYMONTHDAY=1;COUNT=12");
    // This exception is given at midnight though the rule runs at 10:00; it is named all the same.
    EXPECT_EQ(ruleWords(rule, at(2027, 1, 1), {at(2027, 5, 1, 0)}),
              u"Ежемесячно, 1-го числа, 12 раз, кроме 01.05.2027"_qs);
    // Five exceptions: the first three are named and the other two are counted.
    EXPECT_EQ(ruleWords(rule, at(2027, 1, 1),
                        {at(2027, 1, 1), at(2027, 5, 1), at(2027, 9, 1), at(2027, 10, 1),
                         at(2027, 11, 1)}),
              u"Ежемесячно, 1-го числа, 12 раз, кроме 01.01.2027, 01.05.2027, 01.09.2027 и ещё "
              u"2 даты"_qs);
    // Three are all named; the fourth is the first counted.
    EXPECT_EQ(ruleWords(rule, at(2027, 1, 1), {at(2027, 1, 1), at(2027, 5, 1), at(2027, 9, 1)}),
              u"Ежемесячно, 1-го числа, 12 раз, кроме 01.01.2027, 01.05.2027 и 01.09.2027"_qs);
    // One more than can be named, which also checks the singular «1 дата».
    EXPECT_EQ(ruleWords(rule, at(2027, 1, 1),
                        {at(2027, 1, 1), at(2027, 5, 1), at(2027, 9, 1), at(2027, 10, 1)}),
              u"Ежемесячно, 1-го числа, 12 раз, кроме 01.01.2027, 01.05.2027, 01.09.2027 и ещё "
              u"1 дата"_qs);
}

// A zone whose clock goes from 02:00 to 03:00 on 28 March 2027.
class SpringGap final : public ClockGaps {
  public:
    // The start belongs to the gap and the end does not: 02:00 and 02:59 are skipped times, 03:00
    // is a real one.
    std::optional<ClockGap> gapAt(DateTime wall) const override {
        if (wall >= gap.begin && wall < gap.end) return gap;
        return std::nullopt;
    }
    // Gives the gap if any part of it lies between the two moments. One that ends exactly at
    // `wall` or begins exactly at `until` is left out, while one already begun at `wall` is still
    // given.
    std::optional<ClockGap> nextGap(DateTime wall, DateTime until) const override {
        if (gap.end > wall && gap.begin < until) return gap;
        return std::nullopt;
    }
    // The only gap this zone has, whatever year is asked about.
    ClockGap gap{at(2027, 3, 28, 2), at(2027, 3, 28, 3)};
};

// The firings are written out in each case instead of being computed, so only the warnings are
// under test. A skipped month is reported when it belongs to the rule's rhythm but lacks the day.
TEST(RuleWarnings, MonthsWithoutTheDayAndFiringsTheClockSkips) {
    const SpringGap gaps;
    const struct {
        const char* rule;
        DateTime start;
        // Nothing before this moment is reported. In the first case the rule starts in January but
        // is looked at from 1 March, so February is not mentioned although it has no 31st.
        DateTime from;
        // The last one bounds the months looked at: with firings up to 31.07.2027, April and June
        // are listed and September is not. A firing at 02:30 on 28.03.2027 falls into the gap and
        // is announced for 03:00, while one at 03:00 sharp gives no warning.
        std::vector<DateTime> firings;
        // In order of time, and compared as a whole list, so an extra warning fails as well as a
        // missing one. A rule that cannot be read has none, even with a firing inside the gap.
        QStringList warnings;
    } cases[] = {
        // The 31st: the short months between now and the last firing listed,
        // on the rule's rhythm.
        {"FREQ=MONTHLY;BYMONTHDAY=31",
         at(2027, 1, 31),
         at(2027, 3, 1),
         {at(2027, 3, 31), at(2027, 5, 31), at(2027, 7, 31)},
         {u"В апреле нет 31-го: апрель пропускается"_qs,
          u"В июне нет 31-го: июнь пропускается"_qs}},
        {"FREQ=MONTHLY",
         at(2027, 1, 31),
         at(2027, 1, 31),
         {at(2027, 1, 31), at(2027, 3, 31)},
         {u"В феврале нет 31-го: февраль пропускается"_qs}},
        {"FREQ=MONTHLY;INTERVAL=2;BYMONTHDAY=31",
         at(2027, 1, 31),
         at(2027, 1, 31),
         {at(2027, 1, 31), at(2027, 3, 31), at(2027, 5, 31), at(2027, 7, 31)},
         {}},  // February, April and June are not in its rhythm
        {"FREQ=MONTHLY;BYMONTHDAY=30,31",
         at(2027, 1, 30),
         at(2027, 1, 30),
         {at(2027, 1, 30), at(2027, 1, 31), at(2027, 3, 30)},
         {u"В феврале нет 30-го и 31-го: февраль пропускается"_qs}},
        {"FREQ=MONTHLY;BYDAY=5FR",
         at(2027, 1, 29),
         at(2027, 1, 29),
         {at(2027, 1, 29), at(2027, 4, 30)},
         {u"В феврале нет пятой пятницы: февраль пропускается"_qs,
          u"В марте нет пятой пятницы: март пропускается"_qs}},
        {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29",
         at(2028, 2, 29),
         at(2029, 1, 1),
         {at(2032, 2, 29)},
         {u"В 2029 году нет 29 февраля: 2029 год пропускается"_qs,
          u"В 2030 году нет 29 февраля: 2030 год пропускается"_qs,
          u"В 2031 году нет 29 февраля: 2031 год пропускается"_qs}},
        // Days every month has, or counted from the end: nothing to say.
        {"FREQ=MONTHLY;BYMONTHDAY=-1",
         at(2027, 1, 31),
         at(2027, 1, 31),
         {at(2027, 1, 31), at(2027, 2, 28)},
         {}},
        {"FREQ=MONTHLY;BYMONTHDAY=28",
         at(2027, 1, 28),
         at(2027, 1, 28),
         {at(2027, 1, 28), at(2027, 2, 28)},
         {}},
        // A firing in the hour the clock skips fires at the first minute after it.
        {"FREQ=WEEKLY;BYDAY=SU",
         at(2027, 3, 21, 2, 30),
         at(2027, 3, 21),
         {at(2027, 3, 21, 2, 30), at(2027, 3, 28, 2, 30), at(2027, 4, 4, 2, 30)},
         {u"28.03.2027 02:30 пропускается при переводе часов: сработает в 03:00"_qs}},
        {"FREQ=WEEKLY;BYDAY=SU",
         at(2027, 3, 21, 3, 0),
         at(2027, 3, 21),
         {at(2027, 3, 28, 3, 0)},
         {}},
        {"nonsense", at(2027, 3, 21), at(2027, 3, 21), {at(2027, 3, 28, 2, 30)}, {}},
    };
    for (const auto& c : cases) {
        // Several cases share a rule text, so the trace alone does not always tell which one
        // failed; the warnings printed with it do.
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(ruleWarnings(QString::fromUtf8(c.rule), c.start, c.from, c.firings, gaps),
                  c.warnings);
    }
}

}  // namespace
}  // namespace velmora
