// SPDX-License-Identifier: GPL-3.0-or-later
// A week of timer ticks through the minute gate and the minute check, with
// the clock of Europe/Berlin: ticks 1000 ms apart with up to 300 ms of
// jitter either way, both daylight-saving changes, the clock set back 5
// minutes, forward 2 hours and back 4 hours, and 200 tasks of every type and
// repeat mode read from a database. Every check and every firing, the
// once-only tasks caught up after a jump forward among them, is compared with
// the rules computed here on their own, from the calendar of <chrono>.
#include "scheduler/minutegate.h"
#include "scheduler/taskcheck.h"

#include "fakes.h"
#include "scheduler/tasksource.h"
#include "tasks/clstasks.h"
#include "tasks/weekdaynames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace velmora {
namespace {

using namespace std::chrono;
using testing::ManualClock;
using testing::RecordingProgramStarter;
using testing::ScriptedMessageBoxes;
using testing::ScriptedRandom;
using testing::TempDatabase;

// A local moment of the wall clock: days since 30 December 1899, seconds
// of the day.
struct Local {
    std::int64_t day;
    int seconds;
};

constexpr sys_days DayZero = sys_days{1899y / December / 30};

std::int64_t dayNumber(int y, int m, int d) {
    return (sys_days{year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)}} -
            DayZero)
        .count();
}

// The wall clock of Europe/Berlin (the tests' TZ) at a UTC second.
Local localAt(std::int64_t utcSeconds) {
    const std::time_t t = static_cast<std::time_t>(utcSeconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {dayNumber(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
            tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec};
}

std::int64_t utcOf(int y, int m, int d, int h, int mi, int s) {
    return duration_cast<seconds>((sys_days{year{y} / month{static_cast<unsigned>(m)} /
                                            day{static_cast<unsigned>(d)}} +
                                   hours{h} + minutes{mi} + seconds{s})
                                      .time_since_epoch())
        .count();
}

// One task as the test made it, its values already consistent, so that the
// record's readers return them unchanged.
struct TaskPlan {
    int id;
    int type;
    std::int64_t dateDay;  // types 0 and 3
    int timeSeconds;
    int cycl;
    int freq;
    int wday;  // type 1: 1 Monday ... 7 Sunday
};

// The rules: whether the task fires in the check at `at` (a regular check
// has seconds 0).
bool fires(const TaskPlan& t, const Local& at, bool startup) {
    const int wd = static_cast<int>(std::chrono::weekday{DayZero + days{at.day}}.iso_encoding());
    bool due = false;
    switch (t.type) {
        case 0:
            due = t.dateDay == at.day && t.timeSeconds <= at.seconds;
            break;
        case 1:
            due = wd == t.wday && t.timeSeconds <= at.seconds;
            break;
        case 2:
            due = t.timeSeconds <= at.seconds;
            break;
        default:
            due = t.dateDay <= at.day && (t.timeSeconds <= at.seconds || t.dateDay < at.day);
    }
    if (!due) return false;
    if (t.cycl == 1) return startup ? t.timeSeconds <= at.seconds : t.timeSeconds == at.seconds;
    if (t.freq == 0) return true;
    const std::int64_t anchorDay = t.type == 1 ? 0 : t.type == 2 ? at.day : t.dateDay;
    const std::int64_t anchor = anchorDay * 1440 + t.timeSeconds / 60;
    const std::int64_t check = at.day * 1440 + at.seconds / 60;
    return (check - anchor) % t.freq == 0;
}

std::string momentText(const Local& at) {
    const year_month_day ymd{DayZero + days{at.day}};
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", int(ymd.year()),
                  unsigned(ymd.month()), unsigned(ymd.day()), at.seconds / 3600,
                  at.seconds / 60 % 60, at.seconds % 60);
    return buf;
}

// A date in one of the forms the date parser reads.
std::string dateText(std::int64_t dayNum, int form) {
    const year_month_day ymd{DayZero + days{dayNum}};
    const int y = int(ymd.year());
    const unsigned m = unsigned(ymd.month());
    const unsigned d = unsigned(ymd.day());
    char buf[24];
    switch (form % 3) {
        case 0:
            std::snprintf(buf, sizeof buf, "%02u.%02u.%04d", d, m, y);
            break;
        case 1:
            std::snprintf(buf, sizeof buf, "%u.%u.%02d", d, m, y % 100);
            break;
        default:
            std::snprintf(buf, sizeof buf, "%04d-%u-%u", y, m, d);
    }
    return buf;
}

// A clock step of the system clock at a UTC moment.
struct Step {
    std::int64_t atUtcMs;
    std::int64_t byMs;
};

// One run of the program over a span of UTC time; the checks it made and
// those the rules expect, one line each: the moment and the fired IDs.
struct Checks {
    std::vector<std::string> actual;
    std::vector<std::string> expected;
    std::size_t caughtUp = 0;  // expected firings of skipped minutes
};

// A local moment as a minute number, and back.
std::int64_t minuteOf(const Local& l) {
    return l.day * 1440 + l.seconds / 60;
}
Local localMinute(std::int64_t minute) {
    return {minute / 1440, static_cast<int>(minute % 1440) * 60};
}

Checks simulate(const std::vector<TaskPlan>& plans, clsTasks& tasks, std::int64_t fromUtcMs,
                std::int64_t toUtcMs, const std::vector<Step>& steps, std::mt19937& jitter) {
    Checks run;
    ManualClock clock;
    RecordingProgramStarter starter;
    ScriptedRandom random;
    const CollectionSource source(tasks);
    TaskCheck check(source, clock, starter, random);
    QString balloon;
    check.displayBalloon = [&](const QString&, const QString& text, std::int32_t) {
        balloon = text;
    };

    auto offsetAt = [&](std::int64_t utcMs) {
        std::int64_t by = 0;
        for (const Step& s : steps)
            if (utcMs >= s.atUtcMs) by += s.byMs;
        return by;
    };
    // The wall clock as the program reads it, in msecs since day zero.
    auto setClock = [&](std::int64_t utcMs) {
        const std::int64_t wallMs = utcMs + offsetAt(utcMs);
        const std::int64_t sec = wallMs >= 0 ? wallMs / 1000 : (wallMs - 999) / 1000;
        const Local l = localAt(sec);
        clock.setMsecs((l.day * 86400 + l.seconds) * 1000 + (wallMs - sec * 1000));
        return l;
    };
    auto record = [&](const Local& at) {
        std::string line = momentText(at);
        for (const QString& part : balloon.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            line += " " + part.toStdString();
        run.actual.push_back(line);
    };
    auto expect = [&](const Local& at, bool startup, const std::string& caughtUp = {}) {
        std::string line = momentText(at) + caughtUp;
        for (const TaskPlan& s : plans)  // the collection's order: ID descending
            if (fires(s, at, startup)) line += " T" + std::to_string(s.id);
        run.expected.push_back(line);
    };

    // The start-up check at the first reading, with its seconds.
    MinuteGate gate;
    const Local start = setClock(fromUtcMs);
    check.StartupCheck(gate.startupCheck(clock.nowMsecs()).at);
    record(start);
    expect(start, true);

    std::uniform_int_distribution<int> spread(-300, 300);
    for (std::int64_t utc = fromUtcMs + 1000 + spread(jitter); utc < toUtcMs;
         utc += 1000 + spread(jitter)) {
        setClock(utc);
        if (const auto plan = gate.tick(clock.nowMsecs())) {
            check.CheckTasks(plan->at, plan->missed);
            EXPECT_TRUE(check.failures().empty());
            record({plan->at.days(), static_cast<int>(plan->at.timePart().seconds())});
        }
    }

    // The minutes the wall clock shows, on their own: at every whole UTC
    // minute and right after every step. A minute the clock jumps over never
    // shows, one it repeats shows again.
    std::vector<std::int64_t> samples;
    for (std::int64_t m = fromUtcMs / 60000 + 1; m * 60000 < toUtcMs; ++m)
        samples.push_back(m * 60000);
    for (const Step& s : steps) samples.push_back(s.atUtcMs);
    std::sort(samples.begin(), samples.end());
    // Which of them are checked: each minute once, up to a step back of 3
    // hours behind the latest minute checked; a longer step back starts
    // anew. The first minute after a jump forward also fires the once-only
    // tasks of the minutes skipped in the 24 hours before it, in the
    // collection's order.
    std::int64_t latest = minuteOf(start);
    for (const std::int64_t utc : samples) {
        const std::int64_t wallMs = utc + offsetAt(utc);
        Local l = localAt(wallMs / 1000);
        l.seconds -= l.seconds % 60;
        const std::int64_t m = minuteOf(l);
        if (m <= latest && latest - m <= 3 * 60) continue;
        std::string caughtUp;
        if (m > latest + 1) {
            for (const TaskPlan& s : plans) {
                if (s.cycl != 1) continue;
                for (std::int64_t k = std::max(latest + 1, m - 1439); k < m; ++k) {
                    if (fires(s, localMinute(k), false)) {
                        caughtUp += " T" + std::to_string(s.id);
                        ++run.caughtUp;
                        break;
                    }
                }
            }
        }
        latest = m;
        expect(l, false, caughtUp);
    }
    return run;
}

void compare(const Checks& run, const char* name) {
    SCOPED_TRACE(name);
    const std::size_t n = std::min(run.actual.size(), run.expected.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (run.actual[i] != run.expected[i]) {
            ADD_FAILURE() << "check " << i << "\n  made:     " << run.actual[i]
                          << "\n  expected: " << run.expected[i];
            return;
        }
    }
    EXPECT_EQ(run.actual.size(), run.expected.size());
}

TEST(SimulatedWeek, EveryMinuteAndEveryFiringMatchesTheRules) {
    fillWeekdayNames();
    TempDatabase db;
    std::mt19937 gen(2026);

    // Days of the two halves: Thursday 26 to Sunday 29 March 2026 (clocks go
    // forward at 02:00 on the Sunday), Thursday 22 to Sunday 25 October 2026
    // (clocks go back at 03:00 on the Sunday).
    const std::int64_t march26 = dayNumber(2026, 3, 26);
    const std::int64_t oct22 = dayNumber(2026, 10, 22);
    const std::int64_t dayChoices[] = {march26,      march26 + 1, march26 + 2, march26 + 3,
                                       oct22,        oct22 + 1,   oct22 + 2,   oct22 + 3,
                                       march26 - 30, oct22 + 10};
    const int freqChoices[] = {0, 1, 5, 7, 15, 60, 90, 1440, 2000, 32767};
    // Times of day in the hour that one change skips and the other repeats,
    // at the ends of the day, and anywhere.
    const int timeChoices[] = {0,
                               2 * 3600,
                               2 * 3600 + 30 * 60,
                               2 * 3600 + 59 * 60,
                               3 * 3600,
                               23 * 3600 + 59 * 60,
                               10 * 3600 + 28 * 60,
                               12 * 3600 + 1 * 60};

    std::vector<TaskPlan> plans;
    QString sql;
    for (int id = 200; id >= 1; --id) {
        TaskPlan s{};
        s.id = id;
        s.type = id % 4;
        s.cycl = (id / 4) % 2;
        s.freq = s.cycl == 1 ? 0 : freqChoices[gen() % std::size(freqChoices)];
        s.wday = s.type == 1 ? static_cast<int>(1 + gen() % 7) : 0;
        s.dateDay = (s.type == 0 || s.type == 3) ? dayChoices[gen() % std::size(dayChoices)] : 0;
        s.timeSeconds = gen() % 3 == 0 ? static_cast<int>(gen() % 1440) * 60
                                       : timeChoices[gen() % std::size(timeChoices)];
        plans.push_back(s);
        const std::string date = s.dateDay ? dateText(s.dateDay, id) : std::string();
        const std::string time =
            (id % 5 == 0 ? std::to_string(s.timeSeconds / 3600)
                         : QString::asprintf("%02d", s.timeSeconds / 3600).toStdString()) +
            QString::asprintf(":%02d", s.timeSeconds / 60 % 60).toStdString();
        sql += QString::asprintf(
            "INSERT INTO TBL_TASKS (ID, TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) "
            "VALUES (%d, %d, '%s', '%s', %d, %d, %d, 'T%d', '');",
            id, s.type, date.c_str(), time.c_str(), s.cycl, s.freq, s.wday, id);
    }
    db.exec(sql);
    ManualClock loadClock;
    ScriptedMessageBoxes boxes;
    clsTasks tasks(db.directory(), loadClock, boxes);
    tasks.Load();
    ASSERT_EQ(tasks.Count(), 200);
    ASSERT_TRUE(boxes.shown.empty());

    // Each half runs 84 hours from noon on the Thursday (UTC 11:00 and
    // 10:00), starting 17 s into a minute.
    const std::int64_t marchFrom = utcOf(2026, 3, 26, 11, 0, 17) * 1000;
    const std::vector<Step> marchSteps = {// Friday 10:30:20 local: set back 5 minutes.
                                          {utcOf(2026, 3, 27, 9, 30, 20) * 1000, -5 * 60 * 1000}};
    const Checks march =
        simulate(plans, tasks, marchFrom, marchFrom + 84LL * 3600 * 1000, marchSteps, gen);
    compare(march, "March: clocks go forward");

    const std::int64_t octFrom = utcOf(2026, 10, 22, 10, 0, 17) * 1000;
    const std::vector<Step> octSteps = {// Friday 12:00:40 local: forward 2 hours.
                                        {utcOf(2026, 10, 23, 10, 0, 40) * 1000, 2 * 3600 * 1000},
                                        // Saturday 20:00:30 on the clock, which
                                        // runs 2 hours ahead since: back 4 hours.
                                        {utcOf(2026, 10, 24, 16, 0, 30) * 1000, -4 * 3600 * 1000}};
    const Checks october =
        simulate(plans, tasks, octFrom, octFrom + 84LL * 3600 * 1000, octSteps, gen);
    compare(october, "October: clocks go back");

    // What the clock did, seen in the checks made: a minute of the skipped
    // hour never (its once-only tasks fire at 03:00), one of the repeated
    // hour once, one of the 5 minutes set back once, one of the 2 hours
    // jumped over never (caught up at 14:00), one of the 4 hours set back
    // twice.
    auto checksAt = [](const Checks& r, const std::string& moment) {
        return std::count_if(r.actual.begin(), r.actual.end(),
                             [&](const std::string& l) { return l.rfind(moment, 0) == 0; });
    };
    EXPECT_EQ(checksAt(march, "2026-03-29 02:30:00"), 0);
    EXPECT_EQ(checksAt(march, "2026-03-29 03:00:00"), 1);
    EXPECT_EQ(checksAt(march, "2026-03-27 10:27:00"), 1);
    EXPECT_EQ(checksAt(march, "2026-03-27 10:31:00"), 1);
    EXPECT_EQ(checksAt(october, "2026-10-25 02:30:00"), 1);
    EXPECT_EQ(checksAt(october, "2026-10-23 13:00:00"), 0);
    EXPECT_EQ(checksAt(october, "2026-10-23 14:00:00"), 1);
    EXPECT_EQ(checksAt(october, "2026-10-24 17:00:00"), 2);
    EXPECT_GT(march.caughtUp, 0u);
    EXPECT_GT(october.caughtUp, 0u);

    std::size_t firings = 0;
    for (const auto* r : {&march, &october})
        for (const std::string& line : r->actual)
            firings += std::count(line.begin(), line.end(), 'T');
    std::cout << "checks " << march.actual.size() + october.actual.size() << ", firings " << firings
              << ", caught up " << march.caughtUp + october.caughtUp << std::endl;
}

}  // namespace
}  // namespace velmora
