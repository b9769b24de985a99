// SPDX-License-Identifier: GPL-3.0-or-later
// The firings of a month, day by day, as the calendar and --agenda show
// them, against what --next lists for the same month from the same minute
// (the zone is Europe/Berlin: 28.03.2027 skips 02:00-03:00, 31.10.2027 shows
// 02:00-03:00 twice).
#include "words/agenda.h"
#include "app/commandoutput.h"
#include "fakes.h"
#include "tasks/clstask.h"
#include "tasks/weekdaynames.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <map>
#include <memory>
#include <set>
#include <tuple>

namespace velmora {
namespace {

using testing::ManualClock;

struct Month {
    const char* name;
    int year;
    int month;
    DateTime skipped;  // the one firing of «ужин» that is skipped
    // Some days and the lines they show.
    std::map<int, QStringList> lines;
    std::map<int, QString> tips;
    // Without the daily, the monthly and the skipped task: days with no
    // firing, and days with only a paused task's.
    bool sparse = false;
};

class MonthFirings : public ::testing::TestWithParam<Month> {
  protected:
    static void SetUpTestSuite() { fillWeekdayNames(); }

    std::shared_ptr<clsTask> task(std::int16_t id, std::int16_t type, const char* date,
                                  const char* time, std::int16_t cycle, std::int16_t every,
                                  const char* text) {
        auto t = std::make_shared<clsTask>(clock);
        t->ID = id;
        t->TYPE_(type);
        t->DATE_(QString::fromUtf8(date));
        t->TIME_(QString::fromUtf8(time));
        t->CYCL_(cycle);
        t->FREQ_(every);
        t->TEXT_(QString::fromUtf8(text));
        tasks.push_back(t);
        return t;
    }

    void SetUp() override {
        const Month& m = GetParam();
        // The last minute of the month before is checked: the month is ahead whole.
        clock.set(DateTime::fromSeconds(DateTime::fromDate(m.year, m.month, 1).seconds() - 60));
        task(1, TypeFromDate, "31.01.2027", "09:00", CycleOnce, 0, "аренда")
            ->setRule(QStringLiteral("FREQ=MONTHLY;BYMONTHDAY=31"), {});
        task(2, TypeFromDate, "01.01.2027", "08:30", CycleOnce, 0, "зарядка")
            ->setRule(QStringLiteral("FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR"),
                      QStringLiteral("20270310,20271013"));
        task(3, TypeOnWeekday, "", "12:00", CycleOnce, 0, "обед")->WDAY_(3);
        task(4, TypeDaily, "", "01:00", CyclePeriodic, 30, "размяться");
        TaskOptions paused;
        paused.paused = true;
        task(5, TypeDaily, "", "07:00", CycleOnce, 0, "пауза")->OPTIONS(paused);
        TaskOptions skip;
        skip.skippedFiring = m.skipped;
        task(6, TypeDaily, "", "18:00", CycleOnce, 0, "ужин")->OPTIONS(skip);
        task(7, TypeOnDate, "28.03.2027", "02:30", CycleOnce, 0, "в зазоре");
        if (m.sparse) {
            std::erase_if(tasks,
                          [](const auto& t) { return t->ID == 1 || t->ID == 4 || t->ID == 6; });
            // Paused: a grey day only where nothing else fires.
            tasks[2]->TYPE_(TypeOnWeekday);
            tasks[2]->WDAY_(7);  // Sundays, also the 28th, which another task makes bold
        }
        from = firstMinuteOfNewStart(clock.now());
    }

    DateTime day(int d) const { return DateTime::fromDate(GetParam().year, GetParam().month, d); }
    int days() const {
        const Month& m = GetParam();
        return DateTime::fromDate(m.month == 12 ? m.year + 1 : m.year, m.month % 12 + 1, 1).days() -
               DateTime::fromDate(m.year, m.month, 1).days();
    }

    ManualClock clock;
    Tasks tasks;
    DateTime from;
};

TEST_P(MonthFirings, DaysShowTheirLinesAndTooltips) {
    for (const auto& [d, expected] : GetParam().lines) {
        SCOPED_TRACE(d);
        QStringList shown;
        for (const AgendaEntry& e : dayFirings(tasks, day(d), from))
            shown << agendaLineText(tasks, e);
        EXPECT_EQ(shown, expected);
    }
    for (const auto& [d, expected] : GetParam().tips) {
        SCOPED_TRACE(d);
        EXPECT_EQ(dayToolTip(tasks, dayFirings(tasks, day(d), from)), expected);
    }
}

// Every firing the month's days show is one --next lists, and the other way
// round; the bold days are the days --next names, and the marked ones those
// with only a skipped firing or a paused task's.
TEST_P(MonthFirings, EqualWhatNextListsForTheMonth) {
    using Firing = std::tuple<QString, int, QString>;  // moment, ID, message
    std::multiset<Firing> fromNext;
    std::set<int> nextDays;
    const QString listed = nextFiringsText(
        tasks, 4000, from, [](clsTask& t, DateTime at) { return nextFiring(t, at); });
    const DateTime end = DateTime::fromSeconds(day(days()).seconds() + SecondsPerDay);
    bool passedTheMonth = false;
    for (const QString& line : listed.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('\t'));
        const std::optional<DateTime> at = parseDateText(f[0]);
        if (!at) continue;  // a paused task's line
        if (*at >= end) {
            passedTheMonth = true;
            continue;
        }
        fromNext.emplace(f[0], f[1].toInt(), f[2]);
        nextDays.insert(at->day());
    }
    ASSERT_TRUE(passedTheMonth) << "--next must reach beyond the month";

    std::multiset<Firing> shown;
    std::set<int> boldDays;
    std::set<int> markedDays;
    for (int d = 1; d <= days(); ++d) {
        for (const AgendaEntry& e : dayFirings(tasks, day(d), from)) {
            if (e.mark != AgendaEntry::Mark::None) {
                markedDays.insert(d);
                continue;
            }
            for (const DateTime at : e.at)
                shown.emplace(momentText(at), tasks[e.task]->ID, tasks[e.task]->TEXT_());
        }
    }
    EXPECT_EQ(shown, fromNext);

    const std::vector<DayMarks> marks = monthMarks(tasks, day(1), days(), from);
    ASSERT_EQ(marks.size(), static_cast<std::size_t>(days()));
    for (int d = 1; d <= days(); ++d) {
        SCOPED_TRACE(d);
        const DayMarks& m = marks[static_cast<std::size_t>(d - 1)];
        EXPECT_EQ(m.fires, nextDays.count(d) == 1);
        // Grey: only a skipped or paused firing that day.
        EXPECT_EQ(m.marked, markedDays.count(d) == 1 && nextDays.count(d) == 0);
    }
}

// The first minute still to check cuts the month: nothing before it shows.
TEST_P(MonthFirings, CountFromTheFirstMinuteStillToCheck) {
    if (GetParam().sparse) GTEST_SKIP() << "the lines of the 15th are the full month's";
    from = DateTime::fromSeconds(day(15).seconds() + 18 * 3600);
    const std::vector<DayMarks> marks = monthMarks(tasks, day(1), days(), from);
    for (int d = 1; d < 15; ++d) EXPECT_FALSE(marks[static_cast<std::size_t>(d - 1)].fires) << d;
    QStringList shown;
    for (const AgendaEntry& e : dayFirings(tasks, day(15), from)) shown << agendaLineText(tasks, e);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("каждые 30 мин. 18:00–23:30 размяться"),
                                  QStringLiteral("18:00 ужин (пропуск)")}));
}

const QString Warmup = QStringLiteral("каждые 30 мин. 01:00–23:30 размяться");

INSTANTIATE_TEST_SUITE_P(
    Months, MonthFirings,
    ::testing::Values(
        Month{"SpringGapAndTheThirtyFirst",
              2027,
              3,
              DateTime::fromParts(2027, 3, 15, 18, 0, 0),
              {
                  // The gap: 02:00 and 02:30 are never shown; 02:30's
                  // once-only task fires at 03:00, caught up.
                  {28,
                   {Warmup, QStringLiteral("03:00 в зазоре"),
                    QStringLiteral("07:00 пауза (приостановлена)"), QStringLiteral("18:00 ужин")}},
                  {31,
                   {Warmup, QStringLiteral("07:00 пауза (приостановлена)"),
                    QStringLiteral("08:30 зарядка"), QStringLiteral("09:00 аренда"),
                    QStringLiteral("12:00 обед"), QStringLiteral("18:00 ужин")}},
                  // The exception date: no «зарядка» that Wednesday.
                  {10,
                   {Warmup, QStringLiteral("07:00 пауза (приостановлена)"),
                    QStringLiteral("12:00 обед"), QStringLiteral("18:00 ужин")}},
                  {15,
                   {Warmup, QStringLiteral("07:00 пауза (приостановлена)"),
                    QStringLiteral("08:30 зарядка"), QStringLiteral("18:00 ужин (пропуск)")}},
              },
              {
                  {28, QStringLiteral("46 запусков: ") + Warmup +
                           QStringLiteral(", 03:00 в зазоре, 07:00 пауза (приостановлена), "
                                          "18:00 ужин")},
                  {31, QStringLiteral("50 запусков: ") + Warmup +
                           QStringLiteral(", 07:00 пауза (приостановлена), 08:30 зарядка, "
                                          "09:00 аренда, 12:00 обед, …")},
              }},
        Month{"ClockChangeAndNoThirtyFirstRent",
              2027,
              10,
              DateTime::fromParts(2027, 10, 15, 18, 0, 0),
              {
                  // The hour shown twice fires once.
                  {31,
                   {Warmup, QStringLiteral("07:00 пауза (приостановлена)"),
                    QStringLiteral("09:00 аренда"), QStringLiteral("18:00 ужин")}},
                  {13,
                   {Warmup, QStringLiteral("07:00 пауза (приостановлена)"),
                    QStringLiteral("12:00 обед"), QStringLiteral("18:00 ужин")}},
                  {15,
                   {Warmup, QStringLiteral("07:00 пауза (приостановлена)"),
                    QStringLiteral("08:30 зарядка"), QStringLiteral("18:00 ужин (пропуск)")}},
              },
              {
                  {31, QStringLiteral("48 запусков: ") + Warmup +
                           QStringLiteral(", 07:00 пауза (приостановлена), 09:00 аренда, "
                                          "18:00 ужин")},
                  {30, QStringLiteral("47 запусков: ") + Warmup +
                           QStringLiteral(", 07:00 пауза (приостановлена), 18:00 ужин")},
              }},
        Month{"SparseSpringMonth",
              2027,
              3,
              DateTime::fromParts(2027, 3, 15, 18, 0, 0),
              {
                  {10, {QStringLiteral("12:00 обед")}},
                  {13, {}},
                  {14, {QStringLiteral("07:00 пауза (приостановлена)")}},
                  {28,
                   {QStringLiteral("03:00 в зазоре"),
                    QStringLiteral("07:00 пауза (приостановлена)")}},
              },
              {
                  {14, QStringLiteral("Нет запусков: 07:00 пауза (приостановлена)")},
                  {13, QString()},
              },
              true}),
    [](const ::testing::TestParamInfo<Month>& info) { return std::string(info.param.name); });

TEST(FiringsCount, RussianPlurals) {
    const std::pair<int, const char*> cases[] = {
        {1, "1 запуск"},   {2, "2 запуска"},    {4, "4 запуска"},
        {5, "5 запусков"}, {11, "11 запусков"}, {12, "12 запусков"},
        {21, "21 запуск"}, {22, "22 запуска"},  {111, "111 запусков"}};
    for (const auto& [n, text] : cases) EXPECT_EQ(firingsCountText(n), QString::fromUtf8(text));
}

}  // namespace
}  // namespace velmora
