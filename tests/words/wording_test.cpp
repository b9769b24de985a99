// SPDX-License-Identifier: GPL-3.0-or-later
#include "words/wording.h"

#include <gtest/gtest.h>

#include <ostream>

namespace velmora {
namespace {

// Checks the Russian wording helpers: number agreement, month names, weekday forms, ordinals,
// prepositions and list joining. The agreement cases are table rows fed through a parameterized
// fixture, so each number runs and fails as its own test. Month and weekday checks are plain tests
// with literal expectations, and no state passes between tests.
struct CountRow {
    const char* name;
    long long n;
    const char* text;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// CountRow. Without it a failing row would be printed as raw bytes.
void PrintTo(const CountRow& r, std::ostream* os) {
    *os << r.n;
}

class CountedTest : public ::testing::TestWithParam<CountRow> {};

// Every ending class of Russian number agreement, with the teens that break
// the rule of the last digit and a negative number.
TEST_P(CountedTest, AgreesWithTheNumber) {
    const CountRow& r = GetParam();
    EXPECT_EQ(counted(r.n, u"месяц", u"месяца", u"месяцев"), QString::fromUtf8(r.text));
}

// The last argument turns each row's name into the test suffix, so names must be unique and hold
// only letters, digits or underscores; -2 is therefore spelled minusTwo.
INSTANTIATE_TEST_SUITE_P(
    Numbers, CountedTest,
    ::testing::Values(
        CountRow{"zero", 0, "0 месяцев"}, CountRow{"one", 1, "1 месяц"},
        CountRow{"two", 2, "2 месяца"}, CountRow{"four", 4, "4 месяца"},
        CountRow{"five", 5, "5 месяцев"}, CountRow{"eleven", 11, "11 месяцев"},
        CountRow{"twelve", 12, "12 месяцев"}, CountRow{"fourteen", 14, "14 месяцев"},
        CountRow{"twentyOne", 21, "21 месяц"}, CountRow{"twentyFour", 24, "24 месяца"},
        CountRow{"thirtyFour", 34, "34 месяца"}, CountRow{"hundredEleven", 111, "111 месяцев"},
        CountRow{"hundredTwentyTwo", 122, "122 месяца"}, CountRow{"minusTwo", -2, "-2 месяца"}),
    [](const ::testing::TestParamInfo<CountRow>& i) { return std::string(i.param.name); });

TEST(MonthNameTest, EachCaseAndTheWordsReadBack) {
    EXPECT_EQ(monthName(1, MonthCase::Nominative), QStringLiteral("январь"));
    EXPECT_EQ(monthName(3, MonthCase::Genitive), QStringLiteral("марта"));
    EXPECT_EQ(monthName(12, MonthCase::Prepositional), QStringLiteral("декабре"));
    // A month outside 1 to 12 comes back as its digits.
    EXPECT_EQ(monthName(13, MonthCase::Genitive), QStringLiteral("13"));
    // Reading back uses the genitive, the form that follows a day number in a Russian date.
    for (int m = 1; m <= 12; ++m) {
        SCOPED_TRACE(m);
        EXPECT_EQ(monthOfWord(monthName(m, MonthCase::Genitive)), m);
    }
    EXPECT_EQ(monthOfWord(u"май"), 5);
    EXPECT_EQ(monthOfWord(u"сен"), 9);
    EXPECT_EQ(monthOfWord(u"март"), 0) << "the nominative is not a date's month";
}

TEST(WeekdayWordsTest, GenderAndCodesFollowTheWeekday) {
    EXPECT_EQ(weekdayWords(3).accusative, QStringView(u"среду"));
    EXPECT_EQ(weekdayWords(3).nominative, QStringView(u"среда"));
    EXPECT_EQ(weekdayWords(6).nominative, QStringView(u"суббота"));
    EXPECT_EQ(weekdayWords(3).gender, Gender::Feminine);
    EXPECT_EQ(weekdayWords(7).gender, Gender::Neuter);
    EXPECT_EQ(weekdayWords(0).dativePlural, QStringView(u""));
    EXPECT_EQ(ruleWeekdayCode(1), QStringView(u"MO"));
    EXPECT_EQ(ruleWeekdayCode(7), QStringView(u"SU"));
    EXPECT_EQ(ordinalText(2, Gender::Feminine), QStringLiteral("вторую"));
    EXPECT_EQ(ordinalText(-1, Gender::Masculine), QStringLiteral("последний"));
    // Negative ordinals count from the end: -1 has its own word, while -3 becomes a numeral with a
    // suffix.
    EXPECT_EQ(ordinalText(-3, Gender::Masculine), QStringLiteral("3-й с конца"));
    EXPECT_EQ(inBefore(QStringLiteral("вторник")), QStringLiteral("во вторник"));
    EXPECT_EQ(inBefore(QStringLiteral("среду")), QStringLiteral("в среду"));
    EXPECT_EQ(joined({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}),
              QStringLiteral("a, b и c"));
}

}  // namespace
}  // namespace velmora
