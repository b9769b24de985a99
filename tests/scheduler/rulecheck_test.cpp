// SPDX-License-Identifier: GPL-3.0-or-later
// Tasks with a repeat rule through the real minute gate and minute check,
// the clock set and moved as a machine's is (sleep, the changes of
// Europe/Berlin, the tests' zone), and their next runs.
#include "scheduler/rulecheck.h"

#include "fakes.h"
#include "platform/clockgaps.h"
#include "scheduler/minutegate.h"
#include "scheduler/taskcheck.h"
#include "scheduler/tasksource.h"
#include "tasks/clstask.h"
#include "tasks/nextrun.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <vector>

namespace velmora {
namespace {

using testing::ManualClock;
using testing::RecordingProgramStarter;
using testing::ScriptedRandom;

// Drives tasks with repeat rules through the minute gate and the task check on a settable clock,
// and compares what fires with expected lines of text. A test adds its tasks, then calls the
// fixture's run for one or more spans of wall time. A gap between two spans stands for a sleep or
// a clock change, and a span that begins earlier than the last one ended is a clock set back.
// Gate, check and tasks live through the whole test, so what one span has fired counts in the
// next. The last test asks for next runs directly, without gate or check.
DateTime at(int y, int mo, int d, int h, int mi, int s = 0) {
    return DateTime::fromParts(y, mo, d, h, mi, s);
}

// Seconds are dropped, so a start-up check at 09:00:12 reads as 09:00 in the expected lines.
QString minuteText(DateTime t) {
    return QStringLiteral("%1 %2:%3")
        .arg(shortDateText(t), twoDigits(t.hour()), twoDigits(t.minute()));
}

struct RuleTask {
    const char* rule;
    const char* date;
    const char* time;
    std::int16_t cycl;
    // Minutes between repeats within an occurrence's day; 0 on a periodic task means every minute.
    std::int16_t freq;
    // Dates left out of the rule, written as yyyymmdd and separated by commas.
    const char* exceptions = "";
};

class RuleCheckTest : public ::testing::Test {
  protected:
    RuleCheckTest() {
        // One check gives one line, however many tasks fired in it: the balloon's lines are joined
        // with spaces after the minute checked. The minute comes from checked_, so run must set
        // that before it calls the check.
        check.displayBalloon = [this](const QString&, const QString& text, std::int32_t) {
            if (text.isEmpty()) return;
            QString line = minuteText(checked_);
            for (const QString& part : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
                line += QLatin1Char(' ') + part;
            firings.push_back(line);
        };
    }

    // The returned reference stays good while more tasks are added, since the vector holds shared
    // pointers and its growth doesn't move the tasks. Tests use it to edit a task between two
    // runs.
    clsTask& add(const RuleTask& r, const char* text) {
        auto t = std::make_shared<clsTask>(clock);
        t->DATE_(QString::fromUtf8(r.date));
        t->TIME_(QString::fromUtf8(r.time));
        t->CYCL_(r.cycl);
        t->FREQ_(r.freq);
        t->TEXT_(QString::fromUtf8(text));
        t->setRule(QString::fromUtf8(r.rule), QString::fromUtf8(r.exceptions));
        tasks.push_back(t);
        return *t;
    }

    // The program runs with the wall clock going from `from` to `to`, a tick
    // every 7 seconds (the gate checks each minute once, however late in it
    // the tick comes); the first run of a test starts the program.
    void run(DateTime from, DateTime to) {
        for (std::int64_t s = from.seconds(); s <= to.seconds(); s += 7) {
            clock.set(DateTime::fromSeconds(s));
            // The start-up check takes the place of the first tick, and later calls of run go
            // straight to the gate. A jump between two runs is therefore seen as a jump of the
            // clock and not as a new start.
            if (!started_) {
                started_ = true;
                checked_ = DateTime::fromSeconds(s);
                check.StartupCheck(gate.startupCheck(clock.nowMsecs()).at);
                for (const AppError& e : check.failures()) failures << e.description();
                continue;
            }
            if (const auto plan = gate.tick(clock.nowMsecs())) {
                checked_ = plan->at;
                check.CheckTasks(plan->at, plan->missed);
                // Collected after each check, so a failure reported by two checks would stand here
                // twice.
                for (const AppError& e : check.failures()) failures << e.description();
            }
        }
    }

    ManualClock clock;
    RecordingProgramStarter starter;
    ScriptedRandom random;
    // Declared before source and check, which are built from it while it is still empty; tasks
    // added later must reach them through this same vector.
    std::vector<std::shared_ptr<clsTask>> tasks;
    TaskListSource source{tasks};
    TaskCheck check{source, clock, starter, random};
    MinuteGate gate;
    QStringList firings;
    QStringList failures;

  private:
    bool started_ = false;
    DateTime checked_;
};

TEST_F(RuleCheckTest, AMonthlyTaskFiresOnceAtItsMinute) {
    add({"FREQ=MONTHLY;BYMONTHDAY=-1", "31.01.2027", "10:00", CycleOnce, 0}, "счётчики");
    run(at(2027, 2, 27, 23, 50), at(2027, 2, 28, 10, 5));
    // The jump of a month makes nothing up: February's occurrence has already fired, and March's
    // is still two minutes ahead.
    run(at(2027, 3, 31, 9, 58), at(2027, 3, 31, 10, 2));
    EXPECT_EQ(firings, QStringList({"28.02.2027 10:00 счётчики", "31.03.2027 10:00 счётчики"}));
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(RuleCheckTest, EveryThirtyMinutesOnWeekdaysOnly) {
    // 1 January 2027 is a Friday. Repeats are counted from 21:00 and end with the day, so after
    // 23:30 nothing comes until Monday 21:00.
    add({"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", "01.01.2027", "21:00", CyclePeriodic, 30}, "разминка");
    // Friday evening to Monday morning.
    run(at(2027, 1, 1, 20, 59), at(2027, 1, 4, 22, 5));
    EXPECT_EQ(firings, QStringList({"01.01.2027 21:00 разминка", "01.01.2027 21:30 разминка",
                                    "01.01.2027 22:00 разминка", "01.01.2027 22:30 разминка",
                                    "01.01.2027 23:00 разминка", "01.01.2027 23:30 разминка",
                                    "04.01.2027 21:00 разминка", "04.01.2027 21:30 разминка",
                                    "04.01.2027 22:00 разминка"}));
}

TEST_F(RuleCheckTest, ASleepOverItsMinuteCatchesItUpOnce) {
    add({"FREQ=MONTHLY;BYMONTHDAY=-1", "31.01.2027", "10:00", CycleOnce, 0}, "месячный");
    add({"FREQ=DAILY", "01.02.2027", "10:00", CyclePeriodic, 60}, "ежечасно");
    run(at(2027, 2, 28, 9, 50), at(2027, 2, 28, 9, 55));
    // Asleep from 09:55 to 11:20.
    run(at(2027, 2, 28, 11, 20), at(2027, 2, 28, 12, 1));
    // Each occurrence comes once, in the collection's order; the repeats
    // after one are not caught up.
    EXPECT_EQ(firings,
              QStringList({"28.02.2027 11:20 месячный ежечасно", "28.02.2027 12:00 ежечасно"}));
}

TEST_F(RuleCheckTest, ACaughtUpOccurrenceFromBeforeAResumeIsNotMadeUp) {
    clsTask& t = add({"FREQ=DAILY", "01.02.2027", "10:00", CycleOnce, 0}, "ежедневно");
    TaskOptions o;
    // The resume at 10:30 lies between the missed 10:00 and the wake-up at 11:20, so the
    // occurrence belongs to the time before it and is dropped.
    o.resumed = at(2027, 2, 28, 10, 30);
    t.OPTIONS(o);
    run(at(2027, 2, 28, 9, 50), at(2027, 2, 28, 9, 55));
    run(at(2027, 2, 28, 11, 20), at(2027, 2, 28, 11, 21));
    EXPECT_TRUE(firings.isEmpty()) << firings.join(QLatin1Char('|')).toStdString();
}

TEST_F(RuleCheckTest, ASleepOfDaysCatchesUpTheLastDayOnly) {
    add({"FREQ=DAILY", "01.02.2027", "10:00", CycleOnce, 0}, "ежедневно");
    run(at(2027, 2, 2, 8, 0), at(2027, 2, 2, 9, 0));
    // Asleep for two days: of the missed occurrences, that of the last 24
    // hours comes, once.
    run(at(2027, 2, 4, 9, 30), at(2027, 2, 4, 10, 1));
    // At 09:30 on the 4th, the 10:00 of the 3rd is 23.5 hours old and is caught up; that of the
    // 2nd is 47.5 hours old and is lost. The 4th's own occurrence follows at 10:00.
    EXPECT_EQ(firings, QStringList({"04.02.2027 09:30 ежедневно", "04.02.2027 10:00 ежедневно"}));
}

TEST_F(RuleCheckTest, AnOccurrenceInTheSpringGapFiresAtTheFirstMinuteAfterIt) {
    // Sunday 28 March 2027: the clock goes from 01:59:59 to 03:00.
    add({"FREQ=WEEKLY", "21.03.2027", "02:30", CycleOnce, 0}, "однажды");
    // Repeats of 15 minutes from 02:30 would include 02:45; it falls in the gap too and gets no
    // firing of its own.
    add({"FREQ=WEEKLY", "21.03.2027", "02:30", CyclePeriodic, 15}, "периодично");
    run(at(2027, 3, 28, 1, 50), at(2027, 3, 28, 1, 59, 59));
    run(at(2027, 3, 28, 3, 0), at(2027, 3, 28, 3, 16));
    EXPECT_EQ(firings,
              QStringList({"28.03.2027 03:00 однажды периодично", "28.03.2027 03:15 периодично"}));
    // The next runs shown before it say the same.
    const SystemClockGaps gaps;
    for (const auto& t : tasks) {
        EXPECT_EQ(nextFiring(*t, at(2027, 3, 27, 12, 0), gaps),
                  (NextFiring{at(2027, 3, 28, 3, 0), true}));
    }
    EXPECT_EQ(nextRun(*tasks[1], at(2027, 3, 28, 3, 1), gaps), at(2027, 3, 28, 3, 15));
}

TEST_F(RuleCheckTest, TheRepeatedAutumnHourFiresOnce) {
    // Sunday 31 October 2027: the clock goes from 02:59:59 back to 02:00.
    add({"FREQ=DAILY", "30.10.2027", "02:30", CycleOnce, 0}, "однажды");
    add({"FREQ=DAILY", "30.10.2027", "02:30", CyclePeriodic, 20}, "периодично");
    run(at(2027, 10, 31, 2, 25), at(2027, 10, 31, 2, 59, 59));
    // The hour back is short enough for the gate to treat these minutes as already checked, so
    // neither 02:30 nor 02:50 comes again. The next repeat, 03:10, lies past the end of the run.
    run(at(2027, 10, 31, 2, 0), at(2027, 10, 31, 3, 1));
    EXPECT_EQ(firings,
              QStringList({"31.10.2027 02:30 однажды периодично", "31.10.2027 02:50 периодично"}));
}

TEST_F(RuleCheckTest, AChangedRuleOrClockSetBackIsFollowed) {
    clsTask& t = add({"FREQ=DAILY", "01.01.2027", "10:00", CycleOnce, 0}, "задача");
    run(at(2027, 2, 1, 9, 59), at(2027, 2, 1, 10, 1));
    // Another day set, far back: a new start.
    run(at(2027, 1, 1, 9, 59), at(2027, 1, 1, 10, 1));
    // The editor moves the time, then leaves out the next day.
    t.TIME_(QStringLiteral("10:03"));
    run(at(2027, 1, 1, 10, 2), at(2027, 1, 1, 10, 4));
    t.setRule(QStringLiteral("FREQ=DAILY"), QStringLiteral("20270102"));
    // The span covers 10:03, when the task would fire were 2 January not an exception.
    run(at(2027, 1, 2, 10, 0), at(2027, 1, 2, 10, 5));
    EXPECT_EQ(firings, QStringList({"01.02.2027 10:00 задача", "01.01.2027 10:00 задача",
                                    "01.01.2027 10:03 задача"}));
}

TEST_F(RuleCheckTest, ARuleThatCannotBeReadNeverFiresAndIsSaidOnce) {
    // Periodic with 0 minutes would fire at each minute from 10:00 on if the unreadable part of
    // the rule were simply ignored.
    add({"FREQ=DAILY;BYHOUR=10", "01.02.2027", "10:00", CyclePeriodic, 0}, "нечитаемое");
    add({"FREQ=DAILY", "01.02.2027", "10:00", CycleOnce, 0}, "читаемое");
    run(at(2027, 2, 1, 9, 58), at(2027, 2, 1, 10, 2));
    EXPECT_EQ(firings, QStringList({"01.02.2027 10:00 читаемое"}));
    // The run makes four checks, at 09:58, 09:59, 10:00 and 10:01, and the failure is reported by
    // one of them.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].startsWith(
        QStringLiteral("Задача 0 «нечитаемое» не будет срабатывать: её правило повторения "
                       "«FREQ=DAILY;BYHOUR=10» не читается (время дня")))
        << failures[0].toStdString();
    EXPECT_EQ(nextRun(*tasks[0], at(2027, 2, 1, 0, 0)), std::nullopt);
}

TEST_F(RuleCheckTest, TheStartUpCheckFiresTodaysPassedOccurrence) {
    add({"FREQ=WEEKLY;BYDAY=MO", "01.02.2027", "08:00", CycleOnce, 0}, "понедельник");
    // The date is a Monday but the rule names Tuesday, so the latest occurrence before Monday the
    // 8th was on the 2nd; the start-up check doesn't reach back to it.
    add({"FREQ=WEEKLY;BYDAY=TU", "01.02.2027", "08:00", CycleOnce, 0}, "вторник");
    run(at(2027, 2, 8, 9, 0, 12), at(2027, 2, 8, 9, 1));
    EXPECT_EQ(firings, QStringList({"08.02.2027 09:00 понедельник"}));
}

// The next run of a rule task, as the tooltip and --next show it.
TEST(RuleNextRun, ComesFromTheRulesExpansion) {
    ManualClock clock;
    struct Case {
        const char* what;
        RuleTask task;
        DateTime from;
        std::optional<DateTime> expected;
    };
    // A cycl of 1 fires once a day, 0 repeats every freq minutes. The moment asked from counts
    // itself: 10:00 exactly gives 10:00. Its seconds count too: from 23:59:30 the minute 23:59 is
    // past, and as repeats end at midnight and the rule skips a day, the answer is 23:58 on the
    // 3rd. Over the weekend, 09:00 plus half hours last falls on 23:30, so 23:40 on Friday leads
    // to Monday. With COUNT=2 the 1st and 2nd use up the rule and nothing is left.
    const Case cases[] = {
        {"the last day of February",
         {"FREQ=MONTHLY;BYMONTHDAY=-1", "31.01.2027", "10:00", 1, 0},
         at(2027, 2, 1, 0, 0),
         at(2027, 2, 28, 10, 0)},
        {"its own minute",
         {"FREQ=MONTHLY;BYMONTHDAY=-1", "31.01.2027", "10:00", 1, 0},
         at(2027, 2, 28, 10, 0),
         at(2027, 2, 28, 10, 0)},
        {"a repeat within the day",
         {"FREQ=DAILY", "01.02.2027", "10:00", 0, 45},
         at(2027, 2, 3, 10, 1),
         at(2027, 2, 3, 10, 45)},
        {"every minute to the day's end",
         {"FREQ=DAILY;INTERVAL=2", "01.02.2027", "23:58", 0, 0},
         at(2027, 2, 1, 23, 59, 30),
         at(2027, 2, 3, 23, 58)},
        {"over the weekend",
         {"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", "01.01.2027", "09:00", 0, 30},
         at(2027, 1, 1, 23, 40),
         at(2027, 1, 4, 9, 0)},
        {"an exception date",
         {"FREQ=DAILY", "01.02.2027", "10:00", 1, 0, "20270202,20270203"},
         at(2027, 2, 1, 10, 1),
         at(2027, 2, 4, 10, 0)},
        {"after the count",
         {"FREQ=DAILY;COUNT=2", "01.02.2027", "10:00", 1, 0},
         at(2027, 2, 2, 10, 1),
         std::nullopt},
        {"no date", {"FREQ=DAILY", "", "10:00", 1, 0}, at(2027, 2, 2, 10, 1), std::nullopt},
    };
    // Without gaps the results rest on the rule's expansion alone, not on the changes of the
    // tests' zone.
    const NoClockGaps gaps;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clsTask t(clock);
        t.DATE_(QString::fromUtf8(c.task.date));
        t.TIME_(QString::fromUtf8(c.task.time));
        t.CYCL_(c.task.cycl);
        t.FREQ_(c.task.freq);
        t.setRule(QString::fromUtf8(c.task.rule), QString::fromUtf8(c.task.exceptions));
        EXPECT_EQ(nextRun(t, c.from, gaps), c.expected);
    }
}

}  // namespace
}  // namespace velmora
