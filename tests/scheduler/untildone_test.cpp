// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/untildone.h"

#include "fakes.h"
#include "platform/notify/notifyicondata.h"
#include "qtprinters.h"
#include "scheduler/taskcheck.h"
#include "scheduler/tasksource.h"
#include "tasks/clstask.h"
#include "tasks/taskstore.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace velmora {
namespace {

using testing::ManualClock;
using testing::RecordingProgramStarter;
using testing::ScriptedRandom;
using testing::TempDatabase;

const DateTime Monday = DateTime::fromDate(2007, 12, 17);

DateTime at(int h, int m, DateTime day = Monday) {
    return DateTime::fromSeconds(day.seconds() + DateTime::fromTime(h, m, 0).seconds());
}

// The minute checks of a program on one task file, with the reminders that
// come back; restart() drops the program's objects and makes them anew on
// the same file, as a restart of the program does.
class UntilDoneTest : public ::testing::Test {
  protected:
    struct Program {
        Program(const TaskStore& store, const TaskSource& source, ManualClock& clock,
                RecordingProgramStarter& starter, ScriptedRandom& random,
                std::vector<QString>& balloons, std::vector<std::int32_t>& flags)
            : untilDone(store), check(source, clock, starter, random) {
            check.untilDone = &untilDone;
            check.quiet = [this] { return quiet; };
            check.displayBalloon = [&](const QString&, const QString& text, std::int32_t f) {
                balloons.push_back(text);
                flags.push_back(f);
            };
        }
        UntilDone untilDone;
        TaskCheck check;
        bool quiet = false;
    };

    UntilDoneTest() { restart(); }

    void restart() {
        program.reset();
        program = std::make_unique<Program>(store, source, clock, starter, random, balloons, flags);
        program->untilDone.listen([this](const MarkedDone& d) { heard.push_back(d); });
    }

    // A once-only daily task at 09:00 whose reminder comes back every
    // `every` minutes.
    clsTask& add(const char* text, std::int16_t every, const char* time = "09:00",
                 std::int16_t cycl = CycleOnce, std::int16_t freq = 0) {
        auto t = std::make_shared<clsTask>(clock);
        t->ID = static_cast<std::int16_t>(tasks.size() + 1);
        t->TYPE_(TypeDaily);
        t->TIME_(QString::fromUtf8(time));
        t->CYCL_(cycl);
        t->FREQ_(freq);
        t->TEXT_(QString::fromUtf8(text));
        TaskOptions o;
        o.untilDoneMinutes = every;
        t->OPTIONS(o);
        tasks.push_back(t);
        return *t;
    }

    // The balloon text of the minute check at minute ("" for a check that
    // showed nothing).
    QString check(DateTime minute) {
        clock.set(minute);
        balloons.clear();
        flags.clear();
        program->check.CheckTasks(minute);
        return balloons.empty() ? QString() : balloons.back();
    }
    // The minutes of [from, to] whose check brought the reminder back.
    std::vector<int> returnsBetween(DateTime from, DateTime to, const QString& lines) {
        std::vector<int> minutes;
        for (DateTime m = from; m <= to; m = DateTime::fromMinuteNumber(m.minuteNumber() + 1)) {
            if (check(m).contains(lines))
                minutes.push_back(static_cast<int>(m.minuteNumber() - from.minuteNumber()));
        }
        return minutes;
    }

    TempDatabase db;
    ManualClock clock{at(8, 59)};
    TaskStore store{db.directory(), clock};
    RecordingProgramStarter starter;
    ScriptedRandom random;
    std::vector<std::shared_ptr<clsTask>> tasks;
    TaskListSource source{tasks};
    std::vector<QString> balloons;
    std::vector<std::int32_t> flags;
    std::vector<MarkedDone> heard;
    std::unique_ptr<Program> program;
};

// Every N minutes after the firing, until it is marked done, whichever way
// it is marked; the listeners hear the way. Another program on the same file
// (velmora --done) is heard as marked elsewhere.
TEST_F(UntilDoneTest, ComesBackEveryNMinutesUntilMarkedDoneByEachRoad) {
    const DoneRoad roads[] = {DoneRoad::Notification, DoneRoad::BalloonWindow, DoneRoad::Journal,
                              DoneRoad::CommandLine, DoneRoad::Elsewhere};
    for (DoneRoad road : roads) {
        SCOPED_TRACE(static_cast<int>(road));
        tasks.clear();
        heard.clear();
        restart();
        add("Таблетка", 5);
        EXPECT_EQ(check(at(9, 0)), QStringLiteral("Таблетка\r\n"));
        EXPECT_NE(flags.back() & nid::NIIF_DONE_ACTION, 0);
        EXPECT_EQ(returnsBetween(at(9, 1), at(9, 12), QStringLiteral("Таблетка")),
                  (std::vector<int>{4, 9}));
        if (road == DoneRoad::Elsewhere) {
            UntilDone other(store);
            ASSERT_EQ(other.markDone(QStringLiteral("Таблетка\n"), DoneRoad::CommandLine, at(9, 12))
                          .size(),
                      1u);
        } else {
            const std::vector<MarkedDone> done = program->untilDone.markDone(
                QStringLiteral("Обед\r\nТаблетка\r\n"), road, at(9, 12));
            ASSERT_EQ(done.size(), 1u);
            EXPECT_EQ(done[0].taskId, 1);
            EXPECT_EQ(done[0].at, at(9, 12));
        }
        EXPECT_TRUE(returnsBetween(at(9, 13), at(9, 40), QStringLiteral("Таблетка")).empty());
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].road, road);
        EXPECT_EQ(heard[0].taskId, 1);
    }
}

// Balloon lines of another task mark nothing; a reminder that shows once
// offers no «Готово».
TEST_F(UntilDoneTest, OnlyTheBalloonsOwnRemindersAreMarked) {
    add("Таблетка", 5);
    add("Звонок", 0, "09:01");
    check(at(9, 0));
    EXPECT_EQ(check(at(9, 1)), QStringLiteral("Звонок\r\n"));
    EXPECT_EQ(flags.back() & nid::NIIF_DONE_ACTION, 0);
    EXPECT_TRUE(program->untilDone.markDone(QStringLiteral("Звонок\n"), DoneRoad::Journal, at(9, 2))
                    .empty());
    EXPECT_EQ(returnsBetween(at(9, 2), at(9, 5), QStringLiteral("Таблетка")),
              (std::vector<int>{3}));
}

// A snooze holds the returns until the snoozed lines come back; they repeat
// every N minutes from there.
TEST_F(UntilDoneTest, ASnoozeHoldsTheReturnsUntilTheSnoozedOneComesBack) {
    add("Таблетка", 5);
    check(at(9, 0));
    program->untilDone.snoozed(QStringLiteral("Таблетка\n"), at(9, 13));
    EXPECT_EQ(returnsBetween(at(9, 1), at(9, 30), QStringLiteral("Таблетка")),
              (std::vector<int>{17, 22, 27}));
}

// The next firing takes the place of the reminder: its count starts again,
// and the balloon of that minute has the lines once.
TEST_F(UntilDoneTest, TheNextFiringTakesItsPlace) {
    add("Вода", 5, "09:00", CyclePeriodic, 7);
    EXPECT_EQ(returnsBetween(at(9, 0), at(9, 15), QStringLiteral("Вода")),
              (std::vector<int>{0, 5, 7, 12, 14}));
    EXPECT_EQ(check(at(9, 21)), QStringLiteral("Вода\r\n"));
    EXPECT_EQ(program->untilDone.reminders().size(), 1u);
}

// At most a day after the firing.
TEST_F(UntilDoneTest, EndsADayAfterTheFiring) {
    add("Отчёт", 60, "09:00");
    check(at(9, 0));
    const DateTime tuesday = DateTime::fromDate(2007, 12, 18);
    EXPECT_EQ(check(at(8, 0, tuesday)), QStringLiteral("Отчёт\r\n"));
    EXPECT_EQ(check(at(9, 0, tuesday)), QStringLiteral("Отчёт\r\n"));  // its own next firing
    // Marked done: the new day's reminder is over after another day.
    program->untilDone.markDone(QString(), DoneRoad::Journal, at(9, 1, tuesday));
    tasks.clear();
    add("Один раз", 60, "10:00");
    check(at(10, 0, tuesday));
    const DateTime wednesday = DateTime::fromDate(2007, 12, 19);
    EXPECT_EQ(check(at(9, 0, wednesday)), QStringLiteral("Один раз\r\n"));
    EXPECT_EQ(check(at(10, 0, wednesday)), QStringLiteral("Один раз\r\n"));  // fires again
    tasks.clear();
    EXPECT_EQ(check(at(11, 0, wednesday)), QStringLiteral("Один раз\r\n"));
    EXPECT_EQ(check(at(10, 0, DateTime::fromDate(2007, 12, 20))), QString());
    EXPECT_TRUE(program->untilDone.reminders().empty());
}

// A jump forward brings the reminder back once, at the first check after
// it; a step back does not hold it until the clock reaches the old minute.
TEST_F(UntilDoneTest, AJumpForwardReturnsOnceAndAStepBackDoesNotHold) {
    add("Таблетка", 5);
    check(at(9, 0));
    EXPECT_EQ(check(at(11, 30)), QStringLiteral("Таблетка\r\n"));
    EXPECT_EQ(returnsBetween(at(11, 31), at(11, 40), QStringLiteral("Таблетка")),
              (std::vector<int>{4, 9}));
    // The clock goes back an hour: the gate runs the repeated minutes as
    // snoozed-only checks.
    std::vector<int> back;
    for (int m = 41; m <= 50; ++m) {
        balloons.clear();
        program->check.CheckSnoozed(at(10, m));
        if (!balloons.empty() && balloons.back().contains(QStringLiteral("Таблетка")))
            back.push_back(m);
    }
    EXPECT_EQ(back, (std::vector<int>{46}));
}

// The reminders come back after a restart from the file.
TEST_F(UntilDoneTest, ARestartInTheMiddleKeepsTheReturns) {
    add("Таблетка", 5);
    check(at(9, 0));
    check(at(9, 5));
    restart();
    EXPECT_EQ(returnsBetween(at(9, 6), at(9, 15), QStringLiteral("Таблетка")),
              (std::vector<int>{4, 9}));
}

// While the desktop asks for quiet a reminder that is not important does not
// come back and plays no sound; it repeats again from the end of the quiet.
// An important one comes back with its sound through the quiet.
TEST_F(UntilDoneTest, QuietHoldsThePlainOnesAndLetsTheImportantThrough) {
    clsTask& plain = add("Чай", 5);
    clsTask& loud = add("Лекарство", 5);
    TaskOptions o = plain.OPTIONS();
    o.sound = true;
    plain.OPTIONS(o);
    o.important = true;
    loud.OPTIONS(o);
    program->quiet = true;
    check(at(9, 0));
    EXPECT_EQ(balloons.back(), QStringLiteral("Чай\r\nЛекарство\r\n"));
    EXPECT_EQ(flags.back() & (nid::NIIF_NOSOUND | nid::NIIF_IMPORTANT), nid::NIIF_IMPORTANT);
    EXPECT_EQ(program->check.heldBack(), std::vector<QString>{QStringLiteral("Чай")});
    EXPECT_EQ(returnsBetween(at(9, 1), at(9, 12), QStringLiteral("Чай")), std::vector<int>{});
    program->quiet = false;
    program->untilDone.quietEnded(at(9, 13));
    EXPECT_EQ(returnsBetween(at(9, 13), at(9, 17), QStringLiteral("Чай")), std::vector<int>{});
    EXPECT_EQ(check(at(9, 18)), QStringLiteral("Чай\r\n"));
    EXPECT_EQ(flags.back() & (nid::NIIF_NOSOUND | nid::NIIF_IMPORTANT), 0);
}

}  // namespace
}  // namespace velmora
