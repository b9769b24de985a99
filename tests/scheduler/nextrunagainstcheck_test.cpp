// SPDX-License-Identifier: GPL-3.0-or-later
// The next-run calculation against the real minute gate and check: random
// tasks of every type and repeat mode, read from a real table, and moments
// around month ends, leap days and the clock changes of Europe/Berlin (the
// tests' time zone); the gate fed the real clock's readings minute after
// minute, with CheckTasks running each check it asks for (the minutes it
// catches up included), must find each task's first firing where nextRun
// says it is, counted from the gate's first minute still to check, also
// after the clock went back. It lives beside the scheduler because it
// drives the real gate and check; the calculation's own cases are in
// tests/tasks/nextrun_test.cpp.
#include "scheduler/tasksource.h"
#include "tasks/nextrun.h"

#include "fakes.h"
#include "platform/clockgaps.h"
#include "qtprinters.h"
#include "scheduler/minutegate.h"
#include "scheduler/taskcheck.h"
#include "tasks/clstask.h"
#include "tasks/clstasks.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <ctime>
#include <map>
#include <optional>
#include <random>
#include <vector>

namespace velmora {
namespace {

using testing::ManualClock;
using testing::RecordingProgramStarter;
using testing::ScriptedMessageBoxes;
using testing::ScriptedRandom;
using testing::TempDatabase;

// The local wall time the real clock shows at the Unix time t.
DateTime wallAt(std::int64_t t) {
    const time_t tt = static_cast<time_t>(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    return DateTime::fromParts(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                               tm.tm_sec);
}

// The first whole Unix minute whose wall time is at or after `wall`: for a
// wall time the clock shows twice, its first showing.
std::int64_t firstUnixMinuteAtOrAfter(DateTime wall) {
    std::int64_t t = (wall.seconds() - UnixEpochSeconds - 15 * 3600) / 60 * 60;
    while (wallAt(t) < wall) t += 60;
    return t;
}

QString sqlText(const QString& s) {
    QString q = s;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

struct Row {
    int type;
    QString date;
    QString time;
    int cycl;
    int freq;
    int wday;
};

std::string describe(const Row& r) {
    return QStringLiteral("type %1 date '%2' time '%3' cycl %4 freq %5 wday %6")
        .arg(r.type)
        .arg(r.date, r.time)
        .arg(r.cycl)
        .arg(r.freq)
        .arg(r.wday)
        .toStdString();
}

QString hourMinute(int h, int m) {
    return twoDigits(h) + QLatin1Char(':') + twoDigits(m);
}

// Random settings near `day`, as the editor writes them and as a table
// written by other hands may hold them.
class RowMaker {
  public:
    explicit RowMaker(unsigned seed) : rng_(seed) {}

    Row make(DateTime day, bool longIntervals) {
        Row r;
        const int types[] = {0, 0, 1, 1, 2, 2, 3, 3, 3, -1, 5};
        r.type = types[pick(std::size(types))];
        r.date = dateText(day);
        r.time = timeText();
        const int cycles[] = {0, 0, 0, 1, 1, 2, -1};
        r.cycl = cycles[pick(std::size(cycles))];
        if (longIntervals) {
            const int freqs[] = {1439, 1441, 2880, 3001, 10080, 10081, 20000, 32767};
            r.freq = std::min(32767, freqs[pick(std::size(freqs))] + static_cast<int>(pick(3)));
        } else {
            const int freqs[] = {0, 0, 1, 5, 7, 15, 60, 61, 90, 1440, -3};
            r.freq = freqs[pick(std::size(freqs))];
            if (pick(3) == 0) r.freq = 1 + static_cast<int>(pick(150));
        }
        r.wday = pick(8) == 0 ? static_cast<int>(pick(10)) : 1 + static_cast<int>(pick(7));
        return r;
    }

  private:
    std::size_t pick(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
    }

    QString dateText(DateTime day) {
        const DateTime d = DateTime::fromSeconds(day.seconds() +
                                                 (static_cast<std::int64_t>(pick(10)) - 4) * 86400);
        switch (pick(10)) {
            case 0:
                return QStringLiteral("%1.%2.%3").arg(d.day()).arg(d.month()).arg(d.year());
            case 1:
                return QStringLiteral("%1-%2-%3")
                    .arg(d.year())
                    .arg(twoDigits(d.month()), twoDigits(d.day()));
            case 2:  // a date that carries a time of day of its own
                return shortDateText(d) + QLatin1Char(' ') +
                       hourMinute(static_cast<int>(pick(24)), 0);
            case 3:
                return pick(2) ? QStringLiteral("abc") : QString();
            case 4:
                return QStringLiteral("31.02.2008");
            default:
                return shortDateText(d);
        }
    }

    QString timeText() {
        const int h = static_cast<int>(pick(24));
        const int m = static_cast<int>(pick(60));
        switch (pick(14)) {
            case 0:
                return QString::number(h) + QLatin1Char(':') + twoDigits(m);
            case 1:
                return hourMinute(h, m) +
                       QStringLiteral(":%1").arg(twoDigits(static_cast<int>(pick(60))));
            case 2:
                return pick(2) ? QStringLiteral("abc") : QString();
            case 3:
                return QStringLiteral("24:00");
            case 4:  // before day zero: earlier than every check time
                return QStringLiteral("01.01.1800 ") + hourMinute(h, m);
            case 5:  // a date after day zero: later than every check time
                return QStringLiteral("15.06.2031");
            case 6:  // the clock changes' hours
                return hourMinute(2, m);
            default:
                return hourMinute(h, m);
        }
    }

    std::mt19937 rng_;
};

// One collection of random tasks, each with the message "#k", checked by
// the real minute check minute after minute.
class NextRunAgainstCheck : public ::testing::Test {
  protected:
    void load(const std::vector<Row>& rows) {
        QString sql = QStringLiteral("BEGIN; DELETE FROM TBL_TASKS;");
        for (std::size_t k = 0; k < rows.size(); ++k) {
            const Row& r = rows[k];
            sql += QStringLiteral(
                       " INSERT INTO TBL_TASKS (TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, "
                       "RUNA_) VALUES (%1, %2, %3, %4, %5, %6, '#%7', '');")
                       .arg(r.type)
                       .arg(sqlText(r.date), sqlText(r.time))
                       .arg(r.cycl)
                       .arg(r.freq)
                       .arg(r.wday)
                       .arg(k);
        }
        sql += QStringLiteral(" COMMIT;");
        db.exec(sql);
        tasks.Load();
        ASSERT_EQ(tasks.Count(), static_cast<int>(rows.size()));
    }

    // For each message "#k", the wall time of the first check at or after
    // `from` that fires it, with the real minute gate and check running on
    // the real clock: the gate is fed the local readings of the clock, from
    // a day before `from` on (so that a jump of the clock that `from` lies
    // in or ends is seen from where it begins) up to `minutes` minutes after
    // it, and each check it asks for runs with the minutes it catches up.
    // One tick a minute, at the minute's second 0: the tests' zone changes
    // its offset by whole hours, so these are the readings at which a tick
    // every second would find a new minute (the others ask for nothing).
    std::map<int, DateTime> firstFirings(DateTime from, int minutes, DateTime& lastChecked) {
        std::map<int, DateTime> first;
        CollectionSource source(tasks);
        TaskCheck check(source, clock, starter, random);
        check.displayBalloon = [&](const QString&, const QString& text, std::int32_t) {
            if (clock.now() < from) return;
            for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
                first.try_emplace(line.mid(1).toInt(), clock.now());
        };
        const auto reading = [](std::int64_t t) { return wallAt(t).seconds() * 1000; };
        const std::int64_t start = firstUnixMinuteAtOrAfter(from);
        const std::int64_t warmUp = 1440;
        MinuteGate gate;
        gate.startupCheck(reading(start - warmUp * 60));
        for (std::int64_t i = 1 - warmUp; i < minutes; ++i) {
            const std::optional<MinuteCheck> plan = gate.tick(reading(start + i * 60));
            if (!plan) continue;  // shown again after the clock went back
            clock.set(plan->at);
            check.CheckTasks(plan->at, plan->missed);
            lastChecked = plan->at;
        }
        return first;
    }

    void compare(const std::vector<Row>& rows, DateTime from, int minutes) {
        load(rows);
        // The calculation first, on the collection's own tasks, as the list
        // and the command line will ask it.
        std::vector<std::optional<DateTime>> predicted;
        for (std::int16_t i = 0; i < tasks.Count(); ++i) {
            clsTask& t = *tasks.task(i);
            predicted.push_back(nextRun(t, from));
        }
        DateTime lastChecked;
        const std::map<int, DateTime> first = firstFirings(from, minutes, lastChecked);
        for (std::int16_t i = 0; i < tasks.Count(); ++i) {
            const int k = tasks.task(i)->TEXT_().mid(1).toInt();
            SCOPED_TRACE(describe(rows[static_cast<std::size_t>(k)]));
            const auto found = first.find(k);
            const std::optional<DateTime>& p = predicted[static_cast<std::size_t>(i)];
            if (found != first.end()) {
                EXPECT_EQ(p, std::optional<DateTime>(found->second));
            } else if (p) {
                EXPECT_GT(*p, lastChecked) << "no check up to the last one fired it";
            }
        }
    }

    // The gate fed one tick a reading (wall milliseconds, each at second 0 of
    // its minute) after a start-up check at the first; 20 seconds after tick
    // `asked`, each task's next run is asked as the running program asks it,
    // from firstMinuteToCheck with the gate's last checked minute; the checks
    // after that must fire each task first where it says.
    void compareAskedMidway(const std::vector<Row>& rows, const std::vector<std::int64_t>& ticks,
                            std::size_t asked) {
        load(rows);
        CollectionSource source(tasks);
        TaskCheck check(source, clock, starter, random);
        std::map<int, DateTime> first;
        bool counting = false;
        check.displayBalloon = [&](const QString&, const QString& text, std::int32_t) {
            if (!counting) return;
            for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
                first.try_emplace(line.mid(1).toInt(), clock.now());
        };
        std::map<int, std::optional<DateTime>> predicted;
        DateTime lastChecked;
        MinuteGate gate;
        gate.startupCheck(ticks.front());
        for (std::size_t i = 1; i < ticks.size(); ++i) {
            if (const std::optional<MinuteCheck> plan = gate.tick(ticks[i])) {
                clock.set(plan->at);
                check.CheckTasks(plan->at, plan->missed);
                lastChecked = plan->at;
            }
            if (i != asked) continue;
            const DateTime now = DateTime::fromSeconds(ticks[i] / 1000 + 20);
            clock.set(now);
            const DateTime from = firstMinuteToCheck(now, gate.lastChecked());
            SCOPED_TRACE(::testing::PrintToString(from));
            for (std::int16_t k = 0; k < tasks.Count(); ++k) {
                clsTask& t = *tasks.task(k);
                predicted[t.TEXT_().mid(1).toInt()] = nextRun(t, from);
            }
            counting = true;
        }
        ASSERT_TRUE(counting);
        for (const auto& [k, p] : predicted) {
            SCOPED_TRACE(describe(rows[static_cast<std::size_t>(k)]));
            const auto found = first.find(k);
            if (found != first.end()) {
                EXPECT_EQ(p, std::optional<DateTime>(found->second));
            } else if (p) {
                EXPECT_GT(*p, lastChecked) << "no check up to the last one fired it";
            }
        }
    }

    ManualClock clock;
    ScriptedMessageBoxes boxes;
    RecordingProgramStarter starter;
    ScriptedRandom random;
    TempDatabase db;
    clsTasks tasks{db.directory(), clock, boxes};
};

// Moments the rules meet at: month and year ends, leap days, the clock
// changes (2008 and 2026, forward at 02:00 and back at 03:00), a moment in
// the hour the clock skips, moments with seconds; then random ones.
std::vector<DateTime> moments(std::mt19937& rng, int randomOnes) {
    std::vector<DateTime> out = {
        DateTime::fromParts(2007, 12, 17, 9, 5, 40), DateTime::fromParts(2007, 12, 31, 23, 58, 0),
        DateTime::fromParts(2008, 2, 28, 22, 0, 0),  DateTime::fromParts(2008, 2, 29, 23, 59, 30),
        DateTime::fromParts(2007, 2, 28, 23, 0, 0),  DateTime::fromParts(2008, 1, 31, 12, 0, 0),
        DateTime::fromParts(2008, 3, 30, 1, 0, 0),   DateTime::fromParts(2008, 10, 26, 2, 15, 0),
        DateTime::fromParts(2026, 3, 28, 23, 0, 0),  DateTime::fromParts(2026, 3, 29, 1, 59, 0),
        DateTime::fromParts(2026, 3, 29, 2, 30, 0),  DateTime::fromParts(2026, 10, 25, 1, 30, 0),
        DateTime::fromParts(2026, 10, 25, 2, 30, 0), DateTime::fromParts(2026, 10, 24, 23, 0, 1),
    };
    std::uniform_int_distribution<std::int64_t> second(DateTime::fromDate(1995, 1, 1).seconds(),
                                                       DateTime::fromDate(2035, 1, 1).seconds());
    for (int i = 0; i < randomOnes; ++i) out.push_back(DateTime::fromSeconds(second(rng)));
    return out;
}

TEST_F(NextRunAgainstCheck, FindsTheFirstFiringOfTheRealCheck) {
    std::mt19937 rng(20071217);
    RowMaker maker(rng());
    for (const DateTime from : moments(rng, 16)) {
        SCOPED_TRACE(::testing::PrintToString(from));
        std::vector<Row> rows;
        for (int k = 0; k < 160; ++k) rows.push_back(maker.make(from.datePart(), false));
        // Nine days: every weekday once, with a day to spare.
        compare(rows, from, 9 * 1440);
    }
}

TEST_F(NextRunAgainstCheck, LongIntervalsOverMonths) {
    std::mt19937 rng(20080229);
    RowMaker maker(rng());
    for (const DateTime from :
         {DateTime::fromParts(2008, 2, 20, 10, 0, 0), DateTime::fromParts(2026, 3, 1, 0, 0, 0)}) {
        SCOPED_TRACE(::testing::PrintToString(from));
        std::vector<Row> rows;
        for (int k = 0; k < 40; ++k) rows.push_back(maker.make(from.datePart(), true));
        compare(rows, from, 80 * 1440);
    }
}

// Once-only and periodic tasks at the minutes around `from` to `to`: the
// minutes the clock shows again after it went back.
std::vector<Row> rowsAround(DateTime from, DateTime to) {
    std::vector<Row> out;
    const std::int64_t first = from.seconds() / 60 - 3;
    const std::int64_t last = to.seconds() / 60 + 3;
    const std::int64_t step = std::max<std::int64_t>(1, (last - first) / 16);
    for (std::int64_t m = first; m <= last; m += step) {
        const DateTime t = DateTime::fromSeconds(m * 60);
        const QString time = hourMinute(t.hour(), t.minute());
        const QString date = shortDateText(t.datePart());
        out.push_back({2, {}, time, 1, 0, 0});
        out.push_back({0, date, time, 1, 0, 0});
        out.push_back({1, {}, time, 1, 0, t.weekdayFromMonday()});
        out.push_back({0, date, time, 0, 7, 0});
        out.push_back({3, date, time, 0, 13, 0});
    }
    return out;
}

// After the clock went back, whether by the zone (the autumn change, asked in
// the hour shown twice and just after it) or by hand (up to the gate's limit
// of three hours and beyond it, a new start), the next runs count from the
// minute the gate will really check.
TEST_F(NextRunAgainstCheck, CountsFromTheGatesFirstMinuteAfterTheClockWentBack) {
    std::mt19937 rng(20261025);
    RowMaker maker(rng());
    const std::int64_t day = 86400;
    const auto unixOf = [](int y, int mo, int d, int h, int mi) {  // UTC
        return DateTime::fromParts(y, mo, d, h, mi, 0).seconds() - UnixEpochSeconds;
    };
    struct Case {
        const char* what;
        std::int64_t at;  // the Unix minute asked in
        int back;         // minutes the clock is set back just before it
    };
    const Case cases[] = {
        {"autumn change, the repeated hour's first minute", unixOf(2026, 10, 25, 1, 0), 0},
        {"autumn change, within the repeated hour", unixOf(2026, 10, 25, 1, 20), 0},
        {"autumn change, the repeated hour's last minute", unixOf(2026, 10, 25, 1, 59), 0},
        {"autumn change, just after it", unixOf(2026, 10, 25, 2, 0), 0},
        {"autumn change 2008", unixOf(2008, 10, 26, 1, 45), 0},
        {"set back a minute", unixOf(2007, 12, 17, 8, 5), 1},
        {"set back 2 minutes", unixOf(2007, 12, 17, 8, 5), 2},
        {"set back half an hour over midnight", unixOf(2008, 2, 28, 23, 10), 30},
        {"set back 2 hours", unixOf(2026, 6, 10, 10, 0), 120},
        {"set back 3 hours", unixOf(2026, 6, 10, 10, 0), 180},
        {"set back 3 hours and a minute", unixOf(2026, 6, 10, 10, 0), 181},
        {"set back 3 hours and 2 minutes: a new start", unixOf(2026, 6, 10, 10, 0), 182},
        {"set back 5 hours: a new start", unixOf(2026, 6, 10, 10, 0), 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::int64_t> ticks;
        std::size_t asked = 0;
        for (std::int64_t t = c.at - day; t < c.at + 9 * day; t += 60) {
            if (t == c.at) asked = ticks.size();
            const std::int64_t shift = t >= c.at ? c.back * 60 : 0;
            ticks.push_back((wallAt(t).seconds() - shift) * 1000);
        }
        const DateTime askedWall = DateTime::fromSeconds(ticks[asked] / 1000);
        const DateTime before = DateTime::fromSeconds(ticks[asked - 1] / 1000);
        std::vector<Row> rows =
            rowsAround(std::min(askedWall, before), std::max(askedWall, before));
        for (int k = 0; k < 80; ++k) rows.push_back(maker.make(askedWall.datePart(), false));
        compareAskedMidway(rows, ticks, asked);
    }
}

}  // namespace
}  // namespace velmora
