// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/snoozestore.h"

#include "fakes.h"
#include "platform/apperror.h"
#include "tasks/taskstore.h"

#include <gtest/gtest.h>

#include <functional>

namespace velmora {
namespace {

using testing::fileBytes;
using testing::ManualClock;
using testing::TempDatabase;

// Checks that put-off reminders stored in the task database come back once each, ordered by due
// time. Every test gets its own temporary database, a TaskStore opened on its directory and a
// SnoozeStore that works through that TaskStore. The tests add reminders, look at them with
// readAll, which leaves them in place, and remove them with takeDue. All times lie on one fixed
// day, so only hour and minute matter.
DateTime at(int h, int m) {
    return DateTime::fromParts(2007, 12, 17, h, m, 0);
}

class SnoozeStoreTest : public ::testing::Test {
  protected:
    QString taskTable() const {
        return db.queryText(QStringLiteral(
            "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'TBL_TASKS'"));
    }

    // Members are built in this order and destroyed in reverse: tasks needs db and clock, store
    // needs tasks.
    TempDatabase db;
    ManualClock clock;
    TaskStore tasks{db.directory(), clock};
    SnoozeStore store{tasks};
};

TEST_F(SnoozeStoreTest, AFileWithoutTheTableHasNoneAndIsLeftUnchanged) {
    // Comparing the whole file's bytes also catches a read that creates an empty table.
    const QByteArray before = fileBytes(db.path());
    EXPECT_TRUE(store.readAll().empty());
    EXPECT_TRUE(store.takeDue(at(23, 59)).empty());
    EXPECT_EQ(fileBytes(db.path()), before);
}

TEST_F(SnoozeStoreTest, EachReminderComesBackOnceInDueOrder) {
    const QString schema = taskTable();
    // The latest goes in first, so due order differs from insertion order. The two at 9:10 tie and
    // must keep the order they were added in.
    store.add(at(9, 20), QStringLiteral("поздний\r\n"));
    store.add(at(9, 10), QStringLiteral("первый\r\nСтарт: /bin/x\r\n"));
    store.add(at(9, 10), QStringLiteral("второй\r\n"));
    // The task table is not touched for it.
    EXPECT_EQ(taskTable(), schema);

    const auto all = store.readAll();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].lines, QStringLiteral("первый\r\nСтарт: /bin/x\r\n"));
    EXPECT_EQ(all[0].due, at(9, 10));
    EXPECT_EQ(all[2].lines, QStringLiteral("поздний\r\n"));

    EXPECT_TRUE(store.takeDue(at(9, 9)).empty());
    const auto due = store.takeDue(at(9, 15));
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[0].lines, QStringLiteral("первый\r\nСтарт: /bin/x\r\n"));
    EXPECT_EQ(due[1].lines, QStringLiteral("второй\r\n"));
    // The same moment again gives nothing, because takeDue removed what it returned.
    EXPECT_TRUE(store.takeDue(at(9, 15)).empty());
    ASSERT_EQ(store.readAll().size(), 1u);
    // The limit is inclusive: 9:20 is due at 9:20 exactly.
    EXPECT_EQ(store.takeDue(at(9, 20)).size(), 1u);
    EXPECT_TRUE(store.readAll().empty());
}

TEST_F(SnoozeStoreTest, AFailureSaysWhatFailedAndNamesTheFile) {
    // A table of that name that is not ours.
    db.exec(QStringLiteral("CREATE TABLE TBL_SNOOZED (X INTEGER)"));
    const auto expectFailure = [&](const std::function<void()>& f, const QString& start) {
        try {
            f();
            ADD_FAILURE() << "no error";
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), 1);
            // Only the text up to the opening bracket is compared; the detail inside it is left
            // open.
            EXPECT_TRUE(e.description().startsWith(start + QStringLiteral(" ") + db.path() +
                                                   QStringLiteral(" (")))
                << e.description().toStdString();
        }
    };
    expectFailure([&] { store.readAll(); },
                  QStringLiteral("Не удалось прочитать отложенные напоминания из файла задач"));
    expectFailure([&] { store.add(at(9, 0), QStringLiteral("x\r\n")); },
                  QStringLiteral("Не удалось отложить напоминание в файле задач"));
    expectFailure([&] { store.takeDue(at(9, 0)); },
                  QStringLiteral("Не удалось прочитать отложенные напоминания из файла задач"));
}

}  // namespace
}  // namespace velmora
