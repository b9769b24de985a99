// SPDX-License-Identifier: GPL-3.0-or-later
// A program that came from the calendar server is held in the sync's table:
// read with its task (never into the task's program line), kept by every
// save, and ended only when the task's own line is that very program.
#include "sync/syncstore.h"

#include "fakes.h"
#include "tasks/clstask.h"
#include "tasks/clstasks.h"
#include "tasks/taskstore.h"
#include "tasks/weekdaynames.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::insertRow;
using testing::ManualClock;
using testing::ScriptedMessageBoxes;
using testing::TempDatabase;

// Runs the task collection and the sync's table over one temporary database. Rows go in by SQL and
// holds through a SyncStore built on the collection's own store; the tests then load a task,
// change it, save it and look at the file again. The loaded object and the file are checked
// separately, because a hold can stay in the file while its task does not show it.
const QString Held = QStringLiteral("notify-send 'с сервера'");

class HeldProgramTest : public ::testing::Test {
  protected:
    HeldProgramTest() { fillWeekdayNames(); }

    void addRows() {
        // The last value is the program line: empty for task 7, "own --x" for task 8. That
        // difference decides which task shows its hold after a load.
        db.exec(insertRow(QStringLiteral("7, 2, '', '09:00', 1, 0, 0, 'семь', ''")));
        db.exec(insertRow(QStringLiteral("8, 2, '', '10:00', 1, 0, 0, 'восемь', 'own --x'")));
    }
    void holdPrograms() {
        SyncItem seven;
        seven.id = 7;
        seven.href = QStringLiteral("/cal/seven.ics");
        seven.heldProgram = Held;
        SyncItem eight;
        eight.id = 8;
        eight.href = QStringLiteral("/cal/eight.ics");
        eight.heldProgram = QStringLiteral("other --y");
        SyncStore(tasks.store()).putItems({seven, eight});
    }
    // Reads the table afresh instead of asking the loaded task. A task without an item gives a
    // marker text, so a check for an emptied hold cannot pass because the item is gone.
    QString heldInFile(std::int16_t id) const {
        for (const SyncItem& i : SyncStore(tasks.store()).items())
            if (i.id == id) return i.heldProgram;
        return QStringLiteral("<none>");
    }
    // Reloads the collection, so the values checked come from the file. A missing id is reported
    // without ending the test; the index is then raised to 0 and the first task is returned.
    clsTask& loaded(std::int16_t id) {
        tasks.Load();
        const int i = tasks.indexOfId(id);
        EXPECT_GE(i, 0);
        return *tasks.task(static_cast<std::int16_t>(std::max(i, 0)));
    }

    TempDatabase db;
    ManualClock clock;
    ScriptedMessageBoxes boxes;
    // Declared last because its constructor uses the members above, which are built before it and
    // destroyed after it.
    clsTasks tasks{db.directory(), clock, boxes};
};

TEST_F(HeldProgramTest, IsReadWithItsTaskAndEndsOnlyWhenAllowed) {
    addRows();
    holdPrograms();
    {
        SCOPED_TRACE("read: held beside an empty program line only");
        EXPECT_EQ(loaded(7).heldProgram(), Held);
        EXPECT_TRUE(loaded(7).RUNA_().isEmpty());
        EXPECT_TRUE(loaded(8).heldProgram().isEmpty());
        EXPECT_EQ(loaded(8).RUNA_(), u"own --x"_qs);
    }
    {
        SCOPED_TRACE("a save that allows nothing keeps the hold");
        clsTask& seven = loaded(7);
        seven.TEXT_(QStringLiteral("семь и ещё"));
        seven.Save();
        EXPECT_EQ(heldInFile(7), Held);
        EXPECT_TRUE(db.queryText(u"SELECT RUNA_ FROM TBL_TASKS WHERE ID = 7"_qs).isEmpty());
        EXPECT_EQ(loaded(7).heldProgram(), Held);
    }
    {
        SCOPED_TRACE("another program typed into the line ends no hold");
        clsTask& seven = loaded(7);
        seven.RUNA_(QStringLiteral("mine --z"));
        seven.Save();
        EXPECT_EQ(heldInFile(7), Held);
        // Emptying the line brings the hold back into view at the next load, since it stayed in
        // the file.
        seven.RUNA_(QString());
        seven.Save();
        EXPECT_EQ(loaded(7).heldProgram(), Held);
    }
    {
        SCOPED_TRACE("allowed: the program line, and the hold ends");
        clsTask& seven = loaded(7);
        // Moves the held program into the task's line and clears it in the object; after the save
        // the table's hold is empty too.
        seven.allowHeldProgram();
        EXPECT_EQ(seven.RUNA_(), Held);
        EXPECT_TRUE(seven.heldProgram().isEmpty());
        seven.Save();
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_EQ(db.queryText(u"SELECT RUNA_ FROM TBL_TASKS WHERE ID = 7"_qs), Held);
        EXPECT_TRUE(heldInFile(7).isEmpty());
        EXPECT_EQ(heldInFile(8), u"other --y"_qs);  // keyed by the task
        // Cleared again later, the line stays empty: nothing comes back.
        clsTask& again = loaded(7);
        EXPECT_EQ(again.RUNA_(), Held);
        again.RUNA_(QString());
        again.Save();
        EXPECT_TRUE(loaded(7).heldProgram().isEmpty());
    }
}

// A file that never synced reads and saves as before: no table is made.
TEST_F(HeldProgramTest, AFileThatNeverSyncedStaysUnchanged) {
    addRows();
    clsTask& seven = loaded(7);
    EXPECT_TRUE(seven.heldProgram().isEmpty());
    seven.allowHeldProgram();  // nothing held: nothing to allow
    EXPECT_TRUE(seven.RUNA_().isEmpty());
    // One string of all schema names: a table made by either save below would change it.
    const QString schema = db.queryText(u"SELECT group_concat(name) FROM sqlite_master"_qs);
    seven.Save();
    loaded(8).Save();
    EXPECT_EQ(db.queryText(u"SELECT group_concat(name) FROM sqlite_master"_qs), schema);
    EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
}  // namespace velmora
