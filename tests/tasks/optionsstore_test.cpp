// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/optionsstore.h"

#include "fakes.h"
#include "platform/apperror.h"
#include "tasks/clstask.h"
#include "tasks/clstasks.h"
#include "tasks/taskstore.h"
#include "tasks/weekdaynames.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::fileBytes;
using testing::insertRow;
using testing::ManualClock;
using testing::ScriptedMessageBoxes;
using testing::TempDatabase;

// Checks how a task's options are kept in TBL_OPTIONS, a side table keyed by the task's ID in
// which default options have no row. The tests come to it by two routes: straight through
// OptionsStore, and through clsTasks, where Load puts the options on the tasks and a task's Save
// writes them back. Both routes and the raw SQL work on the same temporary file, so a test can
// plant a row by one and look at it by another. Tasks 7 and 8 are in the file before each test
// starts.
DateTime at(int h, int m) {
    return DateTime::fromParts(2007, 12, 17, h, m, 0);
}

// Gives the options values that differ from the defaults, so that one lost on the way makes a
// comparison fail. 1440 and 60 are the highest values that reading lets through, so they must come
// back uncut.
TaskOptions everyOption() {
    TaskOptions o;
    o.paused = true;
    o.skippedFiring = at(9, 15);
    o.resumed = at(8, 0);
    o.aheadMinutes = 1440;
    o.sound = true;
    o.important = true;
    o.untilDoneMinutes = 60;
    o.wake = true;
    return o;
}

// The order of the members matters: tasks is built from db, clock and boxes, and store from
// tasks.store().
class OptionsStoreTest : public ::testing::Test {
  protected:
    OptionsStoreTest() {
        fillWeekdayNames();
        db.exec(insertRow(QStringLiteral("7, 2, '', '09:00', 0, 15, 0, 'семь', ''")));
        db.exec(insertRow(QStringLiteral("8, 2, '', '10:00', 1, 0, 0, 'восемь', ''")));
    }

    // Gives the table's CREATE statement, which would differ if a column were added to the task
    // table.
    QString taskTable() const {
        return db.queryText(QStringLiteral(
            "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'TBL_TASKS'"));
    }
    // Names TBL_OPTIONS itself, so the table has to exist; hasOptionsTable is the question to ask
    // where it may not.
    long long optionRows() const {
        return db.queryInt(QStringLiteral("SELECT count(*) FROM TBL_OPTIONS"));
    }
    bool hasOptionsTable() const {
        return db.queryInt(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = "
                                          "'TBL_OPTIONS'")) > 0;
    }
    // Loads the file anew, so changes made by raw SQL are seen. EXPECT_GE records a missing ID but
    // does not stop the test, so the negative index is raised to 0 before it is used.
    clsTask& loaded(std::int16_t id) {
        tasks.Load();
        const int i = tasks.indexOfId(id);
        EXPECT_GE(i, 0);
        return *tasks.task(static_cast<std::int16_t>(std::max(i, 0)));
    }

    TempDatabase db;
    ManualClock clock;
    ScriptedMessageBoxes boxes;
    clsTasks tasks{db.directory(), clock, boxes};
    OptionsStore store{tasks.store()};
};

TEST_F(OptionsStoreTest, AFileWithoutTheTableReadsAsDefaultsAndStaysUnchanged) {
    const QByteArray before = fileBytes(db.path());
    EXPECT_EQ(loaded(7).OPTIONS(), TaskOptions{});
    EXPECT_TRUE(store.readAll().empty());
    EXPECT_EQ(store.read(8), TaskOptions{});
    // Writing the default is "no row": nothing is made for it.
    store.write(7, TaskOptions{});
    // One comparison covers the load, both reads and the write of the defaults.
    EXPECT_EQ(fileBytes(db.path()), before);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(OptionsStoreTest, OptionsTravelWithTheTaskThroughSaveCopyAndLoad) {
    const QString schema = taskTable();
    clsTask& seven = loaded(7);
    clsTask copy(clock);
    copy.CopyInfoFrom(seven);
    copy.OPTIONS(everyOption());
    // The options reach the saved task by this copy alone, so a field that CopyInfoFrom left out
    // would be missing after the reload.
    seven.CopyInfoFrom(copy);
    seven.Save();
    ASSERT_TRUE(boxes.shown.empty());
    EXPECT_EQ(taskTable(), schema);  // the task's own row and columns stay as they are
    EXPECT_EQ(loaded(7).OPTIONS(), everyOption());
    EXPECT_EQ(loaded(8).OPTIONS(), TaskOptions{});  // keyed by the task's ID

    // Back to the default: the row goes, the table stays.
    clsTask& again = loaded(7);
    again.OPTIONS(TaskOptions{});
    again.Save();
    EXPECT_EQ(optionRows(), 0);
    EXPECT_EQ(loaded(7).OPTIONS(), TaskOptions{});
}

TEST_F(OptionsStoreTest, ANewTaskKeepsItsOptionsUnderItsNewId) {
    clsTask fresh(clock);
    TaskOptions o;
    o.aheadMinutes = 15;
    fresh.OPTIONS(o);
    // The task gets its ID during the insert, 9 after the fixture's 7 and 8, and its options must
    // be filed under that ID.
    const std::int16_t id = tasks.store().insert(fresh);
    EXPECT_EQ(id, 9);
    EXPECT_EQ(store.read(9), o);

    // A task with the default options adds no row (and no table to a file
    // without one).
    TempDatabase other;
    TaskStore otherStore(other.directory(), clock);
    clsTask plain(clock);
    otherStore.insert(plain);
    EXPECT_EQ(other.queryInt(
                  QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'TBL_OPTIONS'")),
              0);
}

TEST_F(OptionsStoreTest, SavingATaskWhoseRowIsGoneKeepsNoOptions) {
    clsTask& seven = loaded(7);
    // The row goes while the task is still loaded, so Save finds nothing to update. Options stored
    // all the same would belong to no task, and not even their table may appear.
    db.exec(QStringLiteral("DELETE FROM TBL_TASKS WHERE ID = 7"));
    seven.OPTIONS(everyOption());
    seven.Save();
    EXPECT_FALSE(hasOptionsTable());
}

TEST_F(OptionsStoreTest, OddValuesReadAsTheNearestSensibleOnes) {
    // Makes the table in its full form, so the loop can empty it and insert rows of nine values.
    store.write(7, everyOption());
    struct Case {
        const char* row;
        TaskOptions expected;
    };
    TaskOptions ahead;
    ahead.aheadMinutes = 1440;
    TaskOptions paused;
    paused.paused = true;
    TaskOptions hourly;
    hourly.untilDoneMinutes = 60;
    // The values stand in column order: ID, PAUS_, SKIP_, RESU_, AHEA_, SOUN_, IMPO_, UNTI_,
    // WAKE_. In the second row -3 and -1 are raised to 0 and the zero moments read as none, which
    // leaves the defaults. 40000 is above 32767, the most a 16-bit ID can hold, so that row must
    // not reach task 7.
    const Case cases[] = {
        {"7, 0, NULL, NULL, 5000, 0, 0, 0, 0", ahead},           // above a day: a day
        {"7, 0, 0, 0, -3, 0, 0, -1, 0", TaskOptions{}},          // no moment, no warning
        {"7, 2, NULL, NULL, 0, 0, 0, 0, 0", paused},             // any number but 0 is true
        {"7, 0, NULL, NULL, 0, 0, 0, 900, 0", hourly},           // above an hour: an hour
        {"40000, 1, NULL, NULL, 0, 0, 0, 0, 0", TaskOptions{}},  // an ID no task can have
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        db.exec(QStringLiteral("DELETE FROM TBL_OPTIONS"));
        db.exec(QStringLiteral("INSERT INTO TBL_OPTIONS VALUES (%1)").arg(QLatin1String(c.row)));
        EXPECT_EQ(loaded(7).OPTIONS(), c.expected);
    }
}

TEST_F(OptionsStoreTest, ATableOfTheFirstFormReadsAsBeforeAndGrowsAtTheFirstWrite) {
    // The table as the first Velmora with options made it, without IMPO_,
    // UNTI_ and WAKE_.
    db.exec(
        QStringLiteral("CREATE TABLE TBL_OPTIONS (ID INTEGER PRIMARY KEY, PAUS_ INTEGER NOT "
                       "NULL DEFAULT 0, SKIP_ INTEGER, RESU_ INTEGER, AHEA_ INTEGER NOT NULL "
                       "DEFAULT 0, SOUN_ INTEGER NOT NULL DEFAULT 0)"));
    // Task 8 is paused, has no moments, warns 15 minutes ahead and has its sound on, the same as
    // eight below.
    db.exec(QStringLiteral("INSERT INTO TBL_OPTIONS VALUES (8, 1, NULL, NULL, 15, 1)"));
    const QByteArray before = fileBytes(db.path());
    TaskOptions eight;
    eight.paused = true;
    eight.aheadMinutes = 15;
    eight.sound = true;
    EXPECT_EQ(loaded(8).OPTIONS(), eight);
    EXPECT_EQ(fileBytes(db.path()), before);  // reading changes nothing

    // This write needs the three columns the old table lacks, so they have to be added without
    // losing the row of task 8.
    store.write(7, everyOption());
    EXPECT_EQ(store.read(7), everyOption());
    EXPECT_EQ(store.read(8), eight);  // the older row is kept, with the new defaults
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(OptionsStoreTest, AForeignTableOfThatNameFailsWithTheFileNamed) {
    // The table has the right name but no ID column, so the write cannot find its place in it.
    db.exec(QStringLiteral("CREATE TABLE TBL_OPTIONS (X INTEGER)"));
    try {
        store.write(7, everyOption());
        ADD_FAILURE() << "no error";
    } catch (const AppError& e) {
        // Checks the message up to the file's path; the reason after it is left open.
        EXPECT_TRUE(e.description().startsWith(
            QStringLiteral("Не удалось сохранить настройки задачи в файле задач ") + db.path()))
            << e.description().toStdString();
    }
    // The collection reports it as a failed read, in its box.
    tasks.Load();
    // Load does not throw here: the error ends up in exactly one box.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("настройки задач")));
}

}  // namespace
}  // namespace velmora
