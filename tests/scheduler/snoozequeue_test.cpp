// SPDX-License-Identifier: GPL-3.0-or-later
#include "scheduler/snoozequeue.h"

#include "fakes.h"
#include "platform/apperror.h"
#include "tasks/snoozestore.h"
#include "tasks/taskstore.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace velmora {
namespace {

using testing::fileBytes;
using testing::ManualClock;
using testing::TempDatabase;
using testing::writeFileBytes;

DateTime at(int h, int m, int s = 0) {
    return DateTime::fromParts(2007, 12, 17, h, m, s);
}

// Lines come back as a task's message is kept, in the minute ten minutes
// after the one they were snoozed in, without the lines of the programs the
// check started (a snoozed reminder starts none).
TEST(SnoozeQueueTest, LinesComeBackInTheMinuteTenMinutesOn) {
    const struct {
        const char* lines;
        const char* back;  // "" for nothing kept
    } cases[] = {
        {"Обед\nСтарт: x\n", "Обед\r\n"},
        {"Обед\r\nСтарт: x\r\nЧай\r\nСтарт: y z\r\n", "Обед\r\nЧай\r\n"},
        {"без перевода строки", "без перевода строки\r\n"},
        {"Старт: только программа\r\n", ""},
        {"  \n\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        TempDatabase db;
        ManualClock clock{at(9, 3, 40)};
        const TaskStore tasks(db.directory(), clock);
        SnoozeQueue queue(tasks, clock);
        EXPECT_TRUE(queue.takeDue(at(9, 4)).empty());
        EXPECT_EQ(queue.snooze(QString::fromUtf8(c.lines)),
                  *c.back ? std::optional<DateTime>(at(9, 13)) : std::nullopt);
        EXPECT_TRUE(queue.takeDue(at(9, 12)).empty());
        const std::vector<QString> back = queue.takeDue(at(9, 13));
        EXPECT_EQ(back, *c.back ? std::vector<QString>{QString::fromUtf8(c.back)}
                                : std::vector<QString>{});
        EXPECT_TRUE(queue.takeDue(at(9, 14)).empty());
    }
}

// The desktop's snooze pressed twice on one notification (or the journal's
// second snooze of an entry): the lines come back once, at the later
// choice; an earlier second choice moves them earlier too.
TEST(SnoozeQueueTest, TheSameLinesSnoozedAgainAreMovedNotKeptTwice) {
    TempDatabase db;
    ManualClock clock{at(9, 3, 40)};
    const TaskStore tasks(db.directory(), clock);
    SnoozeQueue queue(tasks, clock);
    EXPECT_TRUE(queue.takeDue(at(9, 4)).empty());
    EXPECT_EQ(queue.snooze(QStringLiteral("Обед\n")), at(9, 13));
    EXPECT_EQ(queue.snooze(QStringLiteral("Чай\n")), at(9, 13));
    clock.set(at(9, 5, 0));
    EXPECT_EQ(queue.snooze(QStringLiteral("Обед\r\nСтарт: x\r\n")), at(9, 15));
    EXPECT_EQ(SnoozeStore(tasks).readAll().size(), 2u);
    EXPECT_EQ(queue.takeDue(at(9, 14)), std::vector<QString>{QStringLiteral("Чай\r\n")});
    EXPECT_EQ(queue.takeDue(at(9, 15)), std::vector<QString>{QStringLiteral("Обед\r\n")});
    // Once back, the same lines snoozed again are a new reminder.
    EXPECT_EQ(queue.snooze(QStringLiteral("Обед\n"), at(9, 30)), at(9, 30));
    EXPECT_EQ(queue.snooze(QStringLiteral("Обед\n"), at(9, 20)), at(9, 20));
    EXPECT_TRUE(queue.takeDue(at(9, 19)).empty());
    EXPECT_EQ(queue.takeDue(at(9, 20)), std::vector<QString>{QStringLiteral("Обед\r\n")});
    EXPECT_TRUE(queue.takeDue(at(9, 40)).empty());
}

// Reminders the file gets while the queue runs (another program's snooze,
// a restored backup) come back at the queue's next check, not after a
// restart.
TEST(SnoozeQueueTest, RemindersWrittenByOthersComeBackAtTheNextCheck) {
    for (const bool restored : {false, true}) {
        SCOPED_TRACE(restored ? "a backup restored" : "another program's snooze");
        TempDatabase db;
        ManualClock clock{at(9, 0, 30)};
        const TaskStore tasks(db.directory(), clock);
        SnoozeQueue queue(tasks, clock);
        queue.snooze(QStringLiteral("Поздно"));  // due 09:10
        EXPECT_TRUE(queue.takeDue(at(9, 1)).empty());
        if (restored) {
            TempDatabase backup;
            SnoozeStore(TaskStore(backup.directory(), clock))
                .add(at(9, 2), QStringLiteral("Из копии\r\n"));
            ASSERT_TRUE(writeFileBytes(db.path(), fileBytes(backup.path())));
        } else {
            SnoozeStore(tasks).add(at(9, 2), QStringLiteral("Другая\r\n"));
        }
        EXPECT_EQ(queue.takeDue(at(9, 2)),
                  std::vector<QString>{restored ? QStringLiteral("Из копии\r\n")
                                                : QStringLiteral("Другая\r\n")});
    }
}

// The load of the task list reports a missing file; the checks do not
// report it again every minute (the store they read holds no error box).
TEST(SnoozeQueueTest, AFileThatCannotBeReadGivesNothingAtEveryCheck) {
    QTemporaryDir emptyFolder;
    ManualClock clock{at(9, 0)};
    const TaskStore tasks(emptyFolder.path(), clock);
    SnoozeQueue queue(tasks, clock);
    for (int m = 0; m < 3; ++m) EXPECT_TRUE(queue.takeDue(at(9, m)).empty());
    EXPECT_THROW(queue.snooze(QStringLiteral("x")), AppError);
}

// A file that was read but refuses to give up its due reminders is an error
// the check reports (the reminders stay kept for the next check), not a
// silent empty answer.
TEST(SnoozeQueueTest, AStoreFailingToTakeTheDueOnesSaysSo) {
    TempDatabase db;
    ManualClock clock{at(9, 0)};
    const TaskStore tasks(db.directory(), clock);
    SnoozeQueue queue(tasks, clock);
    queue.snooze(QStringLiteral("Чай\r\n"));
    db.exec(
        QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON TBL_SNOOZED "
                       "BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    EXPECT_THROW(queue.takeDue(at(9, 10)), AppError);
    EXPECT_EQ(SnoozeStore(tasks).readAll().size(), 1u);
    db.exec(QStringLiteral("DROP TRIGGER keep"));
    EXPECT_EQ(queue.takeDue(at(9, 10)), std::vector<QString>{QStringLiteral("Чай\r\n")});
}

}  // namespace
}  // namespace velmora
