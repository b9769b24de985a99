// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/rulestore.h"

#include "fakes.h"
#include "qtprinters.h"
#include "tasks/clstask.h"
#include "tasks/clstasks.h"
#include "tasks/taskstore.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::fileBytes;
using testing::insertRow;
using testing::ManualClock;
using testing::ScriptedMessageBoxes;
using testing::TempDatabase;

// Gives each test its own temporary database, manual clock and recorded message boxes, with a
// clsTasks working on them. The tests put rows in by SQL, go through Load, Save or insert, and
// then query the database directly, so both directions between object and table are checked.
class RuleStoreTest : public ::testing::Test {
  protected:
    // Returns the table's CREATE statement as SQLite keeps it, so comparing it before and after a
    // save reveals a changed schema.
    QString taskTable() const {
        return db.queryText(QStringLiteral(
            "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'TBL_TASKS'"));
    }
    // Reloads before returning, so rows must be inserted first. EXPECT is used because gtest's
    // ASSERT macros cannot stand in a function that returns a value.
    clsTask& only() {
        tasks.Load();
        EXPECT_EQ(tasks.Count(), 1);
        return *tasks.task(0);
    }

    TempDatabase db;
    ManualClock clock;
    ScriptedMessageBoxes boxes;
    // Declared last because members are built in order and this one takes the three above.
    clsTasks tasks{db.directory(), clock, boxes};
};

TEST_F(RuleStoreTest, AFileWithoutRulesOpensAndSavesUnchanged) {
    db.exec(insertRow("7, 3, '01.01.2027', '09:00', 0, 5, 0, 'текст', ''"));
    // Taken after the row is inserted and before anything is loaded.
    const QByteArray before = fileBytes(db.path());
    clsTask& t = only();
    EXPECT_FALSE(t.hasRule());
    t.Save();
    // Comparing bytes also catches a rules table created empty, which no query on the task would
    // show.
    EXPECT_EQ(fileBytes(db.path()), before);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(RuleStoreTest, ARuleIsSavedBesideItsTaskAndReadBack) {
    db.exec(insertRow("7, 0, '31.01.2027', '10:00', 1, 0, 0, 'аренда', ''") +
            insertRow("8, 2, '', '11:00', 1, 0, 0, 'другая', ''"));
    const QString schema = taskTable();
    tasks.Load();
    clsTask& t = *tasks.task(1);
    // Task 7 was inserted first yet stands at index 1, so the position is confirmed before the
    // test goes on.
    ASSERT_EQ(t.ID, 7);
    // The type comes before the rule because changing to another type can drop a rule, as the end
    // of this test shows.
    t.TYPE_(TypeFromDate);
    t.setRule(QStringLiteral("FREQ=MONTHLY;BYMONTHDAY=-1"), QStringLiteral("20270228"));
    t.Save();
    EXPECT_EQ(taskTable(), schema);
    EXPECT_EQ(db.queryText(QStringLiteral("SELECT RULE_ || '|' || EXDATE_ FROM TBL_RULES "
                                          "WHERE ID = 7")),
              QStringLiteral("FREQ=MONTHLY;BYMONTHDAY=-1|20270228"));
    EXPECT_EQ(db.queryInt(QStringLiteral("SELECT TYPE_ FROM TBL_TASKS WHERE ID = 7")), 3);

    // Loading again makes the checks below read what was stored, not what the object still held in
    // memory.
    tasks.Load();
    clsTask& again = *tasks.task(1);
    EXPECT_TRUE(again.hasRule());
    EXPECT_EQ(again.RULE_(), QStringLiteral("FREQ=MONTHLY;BYMONTHDAY=-1"));
    EXPECT_EQ(again.EXDATE_(), QStringLiteral("20270228"));
    ASSERT_NE(again.repeatRule(), nullptr);
    EXPECT_TRUE(again.repeatRule()->ok());
    EXPECT_FALSE(tasks.task(0)->hasRule());

    // The editor's copy carries it both ways.
    clsTask copy(clock);
    copy.CopyInfoFrom(again);
    EXPECT_EQ(copy.RULE_(), again.RULE_());
    EXPECT_EQ(copy.EXDATE_(), QStringLiteral("20270228"));

    // Another type drops the rule, and saving removes its row.
    again.TYPE_(TypeOnDate);
    EXPECT_FALSE(again.hasRule());
    EXPECT_EQ(again.RULE_(), QString());
    again.Save();
    // The row must be gone, not blanked: a row with an empty rule would load as an unreadable
    // rule.
    EXPECT_EQ(db.queryInt(QStringLiteral("SELECT count(*) FROM TBL_RULES")), 0);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(RuleStoreTest, AnInsertedTaskKeepsItsRuleUnderItsNewId) {
    // With 40 as the highest ID, the inserted task must get 41.
    db.exec(insertRow("40, 3, '01.01.2027', '09:00', 0, 5, 0, '', ''"));
    TaskStore& store = tasks.store();
    clsTask fresh(clock);
    fresh.DATE_(QStringLiteral("06.05.2027"));
    fresh.setRule(QStringLiteral("FREQ=WEEKLY;BYDAY=TH;COUNT=10"), QString());
    const std::int16_t id = store.insert(fresh);
    EXPECT_EQ(id, 41);
    // The rule has to be filed under the ID that insert assigned.
    EXPECT_EQ(db.queryText(QStringLiteral("SELECT RULE_ FROM TBL_RULES WHERE ID = 41")),
              QStringLiteral("FREQ=WEEKLY;BYDAY=TH;COUNT=10"));
}

TEST_F(RuleStoreTest, ARowThatIsNoRuleMakesARuleThatCannotBeRead) {
    // The columns have no declared type, so they can hold the NULL and the number used below.
    db.exec(QStringLiteral("CREATE TABLE TBL_RULES (ID INTEGER PRIMARY KEY, RULE_, EXDATE_)"));
    // Each entry supplies RULE_ and EXDATE_. The fourth has a good rule and fails through its
    // exception date alone.
    const char* rows[] = {"NULL, ''", "'', ''", "42, NULL", "'FREQ=DAILY', 'вчера'",
                          "'FREQ=SOMETIMES', ''"};
    int id = 1;
    for (const char* r : rows) {
        db.exec(insertRow(QStringLiteral("%1, 3, '01.01.2027', '09:00', 0, 5, 0, '', ''").arg(id)) +
                QStringLiteral("INSERT INTO TBL_RULES VALUES (%1, %2);").arg(id).arg(r));
        ++id;
    }
    tasks.Load();
    ASSERT_EQ(tasks.Count(), 5);
    for (std::int16_t i = 0; i < tasks.Count(); ++i) {
        clsTask& t = *tasks.task(i);
        SCOPED_TRACE(t.ID);
        // The row's presence makes the task have a rule, even when RULE_ is NULL. Stopping here
        // also keeps the next line from using a null pointer.
        ASSERT_TRUE(t.hasRule());
        EXPECT_FALSE(t.repeatRule()->ok());
    }
    // Loading unreadable rules must not bring up a message.
    EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
}  // namespace velmora
