// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/clstasks.h"

#include "childprocess.h"
#include "fakes.h"
#include "platform/apperror.h"
#include "qtprinters.h"
#include "storefailure.h"
#include "tasks/clstask.h"
#include "tasks/taskstore.h"
#include "tasks/weekdaynames.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>

#include <random>

namespace velmora {
namespace {

using testing::fileBytes;
using testing::insertRow;
using testing::LockHolder;
using testing::ManualClock;
using testing::ScriptedMessageBoxes;
using testing::storeFailure;
using testing::TempDatabase;

// ASSERT_TRUE needs a function returning void, and it leaves only this helper: after a failed
// write the test is marked failed, but the calling code carries on.
void writeFile(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(testing::writeFileBytes(path, bytes));
}

// The boxes shown, one line each: number and description (box text with "\r\n" as " | ").
QString boxesText(const ScriptedMessageBoxes& boxes) {
    QString out;
    for (const auto& b : boxes.shown) {
        if (!out.isEmpty()) out += QLatin1Char('\n');
        out += QString(b.text).replace(QStringLiteral("\r\n"), QStringLiteral(" | "));
        // A wrong title, icon or button set adds a suffix to the text, so each comparison of
        // boxesText with an expected string checks the look of the boxes as well as their wording.
        if (b.title != QStringLiteral("Error") || b.icon != MsgIcon::Critical ||
            b.buttons != MsgButtons::Ok)
            out += QStringLiteral(" (not an error box)");
    }
    return out;
}

// Every test gets its own fixture, and with it a new database, clock and box recorder. Nothing is
// loaded yet: a test that wants the rows of the file in the collection calls Load or an operation
// that reads them.
class Store : public ::testing::Test {
  protected:
    // The members are constructed before this body runs, so the collection already exists when the
    // names are filled in; the test itself starts after both.
    Store() { fillWeekdayNames(); }

    // The IDs of the loaded tasks in index order.
    std::vector<int> ids() const {
        // The index is 16-bit like the collection's own; with the largest count, 32767, it stops
        // at 32767 and does not wrap.
        std::vector<int> out;
        for (std::int16_t i = 0; i < tasks.Count(); ++i) out.push_back(tasks.task(i)->ID);
        return out;
    }

    TempDatabase db;
    ManualClock clock;
    ScriptedMessageBoxes boxes;
    // Must stay the last member: it is built from the directory, clock and boxes above it, and
    // members are constructed in the order of declaration and destroyed in reverse.
    clsTasks tasks{db.directory(), clock, boxes};
};

TEST_F(Store, EmptyOrAllDeletedTableLoadsNothing) {
    tasks.Load();
    EXPECT_EQ(tasks.Count(), 0);
    // insertRow takes the values in the order ID, TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_,
    // RUNA_. DELT_ is not among them, so the mark is set by a separate UPDATE.
    db.exec(insertRow("1, 3, '', '09:00', 0, 5, 0, '', ''") +
            QStringLiteral("UPDATE TBL_TASKS SET DELT_ = TRUE;"));
    tasks.Load();
    EXPECT_EQ(tasks.Count(), 0);
    EXPECT_EQ(boxesText(boxes), "");
}

TEST_F(Store, AddNewTaskInsertsTheCreationValuesAndPutsTheNewTaskFirst) {
    tasks.addNewTask();
    ASSERT_EQ(tasks.Count(), 1);
    // quote() shows how each value is stored: a number stays bare, a text gets quotes and a NULL
    // becomes the word NULL. Joined without it, one NULL would turn the whole result into NULL.
    EXPECT_EQ(
        db.queryText("SELECT quote(TYPE_) || ',' || quote(DATE_) || ',' || quote(TIME_) || ',' "
                     "|| quote(CYCL_) || ',' || quote(FREQ_) || ',' || quote(WDAY_) || ',' || "
                     "quote(TEXT_) || ',' || quote(RUNA_) || ',' || quote(DELT_) FROM TBL_TASKS"),
        "3,'17.12.2007','09:05',0,5,0,'','',0");

    // Both of the next adds happen at the same minute, so only the ID can put task 3 ahead of task
    // 2.
    clock.set(DateTime::fromParts(2007, 12, 18, 23, 59, 0));
    tasks.addNewTask();
    tasks.addNewTask();
    EXPECT_EQ(ids(), (std::vector<int>{3, 2, 1}));
    clsTask& newest = *tasks.task(0);
    EXPECT_EQ(newest.DATE_(), "18.12.2007");
    EXPECT_EQ(newest.TIME_(), "23:59");
    EXPECT_EQ(boxesText(boxes), "");
}

// A new task plays the sound; a task already in the file (no options of its
// own) stays silent.
TEST_F(Store, ANewTaskPlaysTheSoundATaskAlreadyInTheFileDoesNot) {
    db.exec(insertRow("5, 2, '', '07:30', 1, 0, 0, 'старая', ''"));
    // There is no Load before this: the add itself brings row 5 into the collection, and the new
    // task gets the next ID, 6.
    tasks.addNewTask();
    ASSERT_EQ(ids(), (std::vector<int>{6, 5}));
    EXPECT_TRUE(tasks.task(0)->OPTIONS().sound);
    EXPECT_FALSE(tasks.task(1)->OPTIONS().sound);
    // A second collection over the same folder sees only what reached the file, so the sound
    // option is shown to be stored and not just held in memory.
    clsTasks again{db.directory(), clock, boxes};
    again.Load();
    EXPECT_TRUE(again.task(0)->OPTIONS().sound);
    EXPECT_FALSE(again.task(1)->OPTIONS().sound);
}

TEST_F(Store, LoadReadsEveryColumnInIdOrderNewestFirst) {
    // The rows go in as 5, 9, 7, neither rising nor falling, so the order 9, 7, 5 can come only
    // from sorting by ID.
    db.exec(insertRow("5, 1, '', '7:30', 1, 0, 4, 'пять', 'run 5'") +
            insertRow("9, 0, '01.02.2003', '10:11', 0, 15, 0, 'nine', ''") +
            insertRow("7, 3, '02.03.2004', '00:00', 0, 5, 0, '', ''"));
    tasks.Load();
    ASSERT_EQ(ids(), (std::vector<int>{9, 7, 5}));
    clsTask& t9 = *tasks.task(0);
    EXPECT_EQ(t9.TYPE_(), 0);
    EXPECT_EQ(t9.DATE_(), "01.02.2003");
    EXPECT_EQ(t9.TIME_(), "10:11");
    EXPECT_EQ(t9.CYCL_(), 0);
    EXPECT_EQ(t9.FREQ_(), 15);
    EXPECT_EQ(t9.TEXT_(), "nine");
    clsTask& t5 = *tasks.task(2);
    EXPECT_EQ(t5.TYPE_(), 1);
    // The hour comes back without a leading zero, just as it was stored; loading does not reformat
    // the time.
    EXPECT_EQ(t5.TIME_(), "7:30");
    EXPECT_EQ(t5.CYCL_(), 1);
    EXPECT_EQ(t5.WDAY_(), 4);
    EXPECT_EQ(t5.TEXT_(), "пять");
    EXPECT_EQ(t5.RUNA_(), "run 5");
    EXPECT_EQ(boxesText(boxes), "");
}

TEST_F(Store, RemoveTaskMarksTheRowAndReloads) {
    // The three tasks get IDs 1, 2 and 3 and stand newest first, so index 1 is the task with ID 2.
    for (int i = 0; i < 3; ++i) tasks.addNewTask();
    const std::shared_ptr<clsTask> held = tasks.task(1);
    tasks.removeTask(1);
    EXPECT_EQ(ids(), (std::vector<int>{3, 1}));
    // The row stays in the table with its mark set; loading passes over it.
    EXPECT_EQ(db.queryInt("SELECT DELT_ FROM TBL_TASKS WHERE ID = 2"), 1);
    EXPECT_EQ(held->ID, 2);  // a reference held elsewhere stays valid
    // Found by ID at its new index; the removed one is gone.
    EXPECT_EQ(tasks.indexOfId(1), 1);
    EXPECT_EQ(tasks.indexOfId(3), 0);
    EXPECT_EQ(tasks.indexOfId(2), -1);

    // The newest row removed: its ID is never handed out again.
    tasks.removeTask(0);
    tasks.addNewTask();
    EXPECT_EQ(ids(), (std::vector<int>{4, 1}));
    // All four rows ever added are still there, two of them marked as deleted.
    EXPECT_EQ(db.queryInt("SELECT COUNT(*) FROM TBL_TASKS"), 4);
    // The store hands back the ID it gave the row.
    tasks.removeTask(0);
    clsTask added(clock);
    // Task 4 has just been removed, yet the next ID is 5: a marked row still counts when an ID is
    // chosen.
    EXPECT_EQ(tasks.store().insert(added), 5);
    EXPECT_EQ(boxesText(boxes), "");
}

TEST_F(Store, RemoveTaskOutsideTheCollectionDoesNothing) {
    tasks.addNewTask();
    const QByteArray before = fileBytes(db.path());
    // With one task the valid index is 0. The values tried are the neighbours on both sides and
    // the lowest 16-bit number.
    for (std::int16_t index : {std::int16_t{-1}, std::int16_t{1}, std::int16_t{-32768}}) {
        tasks.removeTask(index);
        EXPECT_EQ(tasks.Count(), 1);
    }
    // Comparing the bytes shows that no write took place at all, not merely that the rows look the
    // same.
    EXPECT_EQ(fileBytes(db.path()), before);
    EXPECT_EQ(boxesText(boxes), "");
}

TEST_F(Store, TaskOutsideTheCollectionIsAnIndexError) {
    tasks.addNewTask();
    for (std::int16_t index : {std::int16_t{-1}, std::int16_t{1}}) {
        try {
            tasks.task(index);
            // ADD_FAILURE records the missing exception and lets the loop go on to the other
            // index, where FAIL would leave the test.
            ADD_FAILURE() << index;
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), errnum::IndexOutOfRange);
        }
    }
}

TEST_F(Store, SaveWritesTheReadersValuesToItsRowWithoutReloading) {
    tasks.addNewTask();
    tasks.addNewTask();
    const std::shared_ptr<clsTask> t = tasks.task(1);
    t->TYPE_(2);
    t->DATE_(QStringLiteral("abc"));
    t->WDAY_(5);
    t->CYCL_(1);
    t->FREQ_(10);
    t->TIME_(QStringLiteral("7:45"));
    t->TEXT_(QStringLiteral("msg"));
    t->RUNA_(QStringLiteral("prog --x"));
    t->Save();
    // The row gets what the task's readers return, which is not always what was set: the date
    // \"abc\" is stored as 17.12.2007, FREQ_ 10 as 0 beside CYCL_ 1, and WDAY_ 5 as 0 with type 2.
    EXPECT_EQ(
        db.queryText("SELECT quote(TYPE_) || ',' || quote(DATE_) || ',' || quote(TIME_) || ',' "
                     "|| quote(CYCL_) || ',' || quote(FREQ_) || ',' || quote(WDAY_) || ',' || "
                     "quote(TEXT_) || ',' || quote(RUNA_) || ',' || quote(DELT_) FROM TBL_TASKS "
                     "WHERE ID = 1"),
        "2,'17.12.2007','7:45',1,0,0,'msg','prog --x',0");
    // The other row keeps its empty text, so the update reached the task's own ID only.
    EXPECT_EQ(db.queryText("SELECT TEXT_ FROM TBL_TASKS WHERE ID = 2"), "");
    // The pointer is compared, not the contents: the same object is still in the collection after
    // the save.
    EXPECT_EQ(tasks.task(1), t);
    EXPECT_EQ(boxesText(boxes), "");
}

TEST_F(Store, SaveOfATaskWithoutARowChangesNothing) {
    tasks.addNewTask();
    const QByteArray before = fileBytes(db.path());
    clsTask& t = *tasks.task(0);
    // No row has ID 0, so the update finds nothing to change. That counts as neither an error nor
    // a reason to insert a row.
    t.ID = 0;
    t.TEXT_(QStringLiteral("x"));
    t.Save();
    EXPECT_EQ(fileBytes(db.path()), before);
    EXPECT_EQ(db.queryText("SELECT TEXT_ FROM TBL_TASKS"), "");
    EXPECT_EQ(boxesText(boxes), "");
}

TEST_F(Store, TextsSurviveSaveAndLoadUnchanged) {
    // Quotes, SQL statements, all three kinds of line end, Cyrillic, outer spaces and a long text:
    // each must be stored as plain data and come back character for character.
    const QString texts[] = {
        QStringLiteral("it's \"quoted\"; DROP TABLE TBL_TASKS; --"),
        QStringLiteral("Привет, мир! Ёжик"),
        QStringLiteral("line one\r\nline two\nthree\rfour"),
        QStringLiteral("'); DELETE FROM TBL_TASKS WHERE ('1' = '1"),
        QStringLiteral("\t tabs and  spaces "),
        QString(2000, QChar(u'ж')),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.left(40).toStdString());
        tasks.addNewTask();
        tasks.task(0)->TEXT_(text);
        tasks.task(0)->RUNA_(QStringLiteral("\"C:\\Program Files\\x.exe\" ") + text);
        tasks.task(0)->Save();
        // Reloading makes the comparison one with the file and not with the values just set. The
        // task added last has the highest ID, so it is at index 0 again.
        tasks.Load();
        EXPECT_EQ(tasks.task(0)->TEXT_(), text);
        EXPECT_EQ(tasks.task(0)->RUNA_(), QStringLiteral("\"C:\\Program Files\\x.exe\" ") + text);
    }
    // One task for each text: the DROP and DELETE inside the texts took no row away.
    EXPECT_EQ(tasks.Count(), static_cast<int>(std::size(texts)));
    EXPECT_EQ(boxesText(boxes), "");
}

// Values written by other means into the WDAY_ column of a weekday task, whose
// reader hands the stored value back unchanged: how each converts to 16 bits.
TEST_F(Store, IntegerColumnsConvertLikeTheProgramsNumbers) {
    struct Case {
        const char* literal;
        int wday;           // when loaded
        const char* error;  // or the error box
    };
    // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4. Rounding comes before the
    // range check, so 32767.5 becomes 32768 and overflows, while -32768.5 becomes -32768 and fits.
    // A text counts as a number with spaces around it, a sign or an exponent; one too large is an
    // overflow (6), one too small to represent is 0. Other texts, the empty one included, and
    // blobs are a type mismatch (13), and NULL has its own error (94).
    const Case cases[] = {
        {"32767", 32767, ""},
        {"-32768", -32768, ""},
        {"40000", 0, "6 | Переполнение"},
        {"-40000", 0, "6 | Переполнение"},
        {"32768", 0, "6 | Переполнение"},
        {"2.5", 2, ""},
        {"3.5", 4, ""},
        {"-2.5", -2, ""},
        {"2.4999", 2, ""},
        {"32767.5", 0, "6 | Переполнение"},
        {"-32768.5", -32768, ""},
        {"1e300", 0, "6 | Переполнение"},
        {"' 12 '", 12, ""},
        {"'4.5'", 4, ""},
        {"'-7'", -7, ""},
        {"'+3'", 3, ""},
        {"'1e1'", 10, ""},
        {"'40000'", 0, "6 | Переполнение"},
        {"'99999999999999999999999'", 0, "6 | Переполнение"},
        {"'1e400'", 0, "6 | Переполнение"},
        {"'-1E+400'", 0, "6 | Переполнение"},
        {"'0.5e-400'", 0, ""},
        {"'1e-99999999999999999999'", 0, ""},
        {"''", 0, "13 | Несоответствие типа"},
        {"'abc'", 0, "13 | Несоответствие типа"},
        {"'12abc'", 0, "13 | Несоответствие типа"},
        {"'inf'", 0, "13 | Несоответствие типа"},
        {"'0x10'", 0, "13 | Несоответствие типа"},
        {"'- 5'", 0, "13 | Несоответствие типа"},
        {"X'05'", 0, "13 | Несоответствие типа"},
        {"NULL", 0, "94 | Недопустимое использование пустого значения"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        db.exec(QStringLiteral("DELETE FROM TBL_TASKS;") +
                insertRow(QStringLiteral("3, 1, '', '08:00', 1, 0, %1, 'm', 'r'").arg(c.literal)));
        // The recorder belongs to the fixture and gathers boxes over the whole test, so it is
        // emptied to leave only those of this load.
        boxes.shown.clear();
        tasks.Load();
        EXPECT_EQ(boxesText(boxes), c.error);
        // The count is 1 even when the value is refused: the task is already in the collection
        // while its columns are being read.
        ASSERT_EQ(tasks.Count(), 1);
        clsTask& t = *tasks.task(0);
        EXPECT_EQ(t.ID, 3);
        EXPECT_EQ(t.TYPE_(), 1);
        EXPECT_EQ(t.CYCL_(), 1);
        EXPECT_EQ(t.WDAY_(), c.wday);
        // Fields after the failing one keep their creation values.
        EXPECT_EQ(t.TEXT_(), *c.error ? "" : "m");
    }
}

TEST_F(Store, TextColumnsTakeNumbersAndBadUtf8) {
    // The second row holds the bytes 41 C3 28 FF 42: an A, a lead byte without its continuation, a
    // bracket, a byte that never occurs in UTF-8, and a B. Its RUNA_ is a blob and not a text.
    db.exec(insertRow("1, 3, '', '08:00', 0, 5, 0, 42, 1.5") +
            insertRow("2, 3, '', '08:00', 0, 5, 0, CAST(X'41C328FF42' AS TEXT), X'D0B6'"));
    tasks.Load();
    ASSERT_EQ(tasks.Count(), 2);
    EXPECT_EQ(tasks.task(1)->TEXT_(), "42");
    EXPECT_EQ(tasks.task(1)->RUNA_(), "1.5");
    const QString bad = tasks.task(0)->TEXT_();
    // Only the two good ends and the presence of a replacement character are checked, which leaves
    // open how many such characters the bad bytes turn into.
    EXPECT_TRUE(bad.startsWith(QLatin1Char('A')) && bad.endsWith(QLatin1Char('B')))
        << bad.toStdString();
    EXPECT_TRUE(bad.contains(QChar::ReplacementCharacter));
    EXPECT_EQ(tasks.task(0)->RUNA_(), "ж");
    EXPECT_EQ(boxesText(boxes), "");
}

// A bad value stops the load: the tasks read so far stay, and the task being
// read keeps the fields set before the bad one and its creation values after.
TEST_F(Store, ABadRowStopsTheLoadWhereItIs) {
    struct Case {
        const char* row2;  // the second row read (ID 5); the first (ID 9) is good
        const char* error;
        int id;  // of the task being read
        int type;
        const char* date;
        const char* time;
        int cycl;
    };
    // The cases move the bad value along the order of reading: TYPE_, DATE_, TIME_, CYCL_, FREQ_,
    // TEXT_, RUNA_. With a NULL time, for example, the task already has the row's type 0 and date
    // 01.02.2003 but still the creation time 09:05 and CYCL_ 0.
    const Case cases[] = {
        {"5, 40000, '01.02.2003', '10:11', 1, 0, 0, '', ''", "6 | Переполнение", 5, 3, "17.12.2007",
         "09:05", 0},
        {"5, 0, NULL, '10:11', 1, 0, 0, '', ''", "94 | Недопустимое использование пустого значения",
         5, 0, "17.12.2007", "09:05", 0},
        {"5, 0, '01.02.2003', NULL, 1, 0, 0, '', ''",
         "94 | Недопустимое использование пустого значения", 5, 0, "01.02.2003", "09:05", 0},
        {"5, 0, '01.02.2003', '10:11', 'x', 0, 0, '', ''", "13 | Несоответствие типа", 5, 0,
         "01.02.2003", "10:11", 0},
        {"5, 0, '01.02.2003', '10:11', 1, -40000, 0, '', ''", "6 | Переполнение", 5, 0,
         "01.02.2003", "10:11", 1},
        {"5, 0, '01.02.2003', '10:11', 1, 0, 0, NULL, ''",
         "94 | Недопустимое использование пустого значения", 5, 0, "01.02.2003", "10:11", 1},
        {"5, 0, '01.02.2003', '10:11', 1, 0, 0, '', NULL",
         "94 | Недопустимое использование пустого значения", 5, 0, "01.02.2003", "10:11", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row2);
        // Read from the highest ID down, the order is 9, 5, 1, so the bad row stands between a row
        // that must load and one that must not be reached.
        db.exec(QStringLiteral("DELETE FROM TBL_TASKS;") +
                insertRow("9, 3, '', '08:00', 0, 5, 0, 'nine', ''") + insertRow(c.row2) +
                insertRow("1, 3, '', '08:00', 0, 5, 0, 'one', ''"));
        boxes.shown.clear();
        tasks.Load();
        EXPECT_EQ(boxesText(boxes), c.error);
        // These are the good task 9 and the half-read task 5; task 1 is never read.
        ASSERT_EQ(tasks.Count(), 2);
        EXPECT_EQ(tasks.task(0)->TEXT_(), "nine");
        clsTask& t = *tasks.task(1);
        EXPECT_EQ(t.ID, c.id);
        EXPECT_EQ(t.TYPE_(), c.type);
        EXPECT_EQ(t.DATE_(), c.date);
        EXPECT_EQ(t.TIME_(), c.time);
        EXPECT_EQ(t.CYCL_(), c.cycl);
        // With CYCL_ 1 this reads 0 even where the row's own FREQ_, -40000, was refused; with
        // CYCL_ 0 it is the creation value 5.
        EXPECT_EQ(t.FREQ_(), c.cycl ? 0 : 5);
        EXPECT_EQ(t.TEXT_(), "");
    }
}

TEST_F(Store, AnIdAbove32767SortsFirstAndStopsTheLoad) {
    db.exec(insertRow("3, 0, '', '08:00', 0, 5, 0, 'a', ''") +
            insertRow("40000, 0, '01.01.2001', '08:00', 0, 5, 0, 'b', ''"));
    tasks.Load();
    EXPECT_EQ(boxesText(boxes), "6 | Переполнение");
    // The newest ID is read first, so row 40000 fails before row 3 is reached. The one task left
    // has ID 0 and creation values, because the ID comes ahead of every other column.
    ASSERT_EQ(tasks.Count(), 1);
    clsTask& t = *tasks.task(0);
    EXPECT_EQ(t.ID, 0);
    EXPECT_EQ(t.TYPE_(), 3);
    EXPECT_EQ(t.DATE_(), "17.12.2007");
    EXPECT_EQ(t.TIME_(), "09:05");
    EXPECT_EQ(t.FREQ_(), 5);
}

// A table made by other means, without the usual constraints.
TEST_F(Store, IdsThatAreNoNumberOrMissing) {
    // Columns without a type or a key accept a NULL or a text as the ID, which the usual table
    // would refuse.
    const char* table =
        "DROP TABLE TBL_TASKS; CREATE TABLE TBL_TASKS (ID, TYPE_, DATE_, TIME_, CYCL_, FREQ_, "
        "WDAY_, TEXT_, RUNA_, DELT_ DEFAULT FALSE);";
    db.exec(QString::fromLatin1(table) + insertRow("NULL, 0, '', '08:00', 0, 5, 0, 'a', ''"));
    tasks.Load();
    EXPECT_EQ(boxesText(boxes), "94 | Недопустимое использование пустого значения");
    EXPECT_EQ(tasks.Count(), 1);

    boxes.shown.clear();
    db.exec(QStringLiteral("DELETE FROM TBL_TASKS;") +
            insertRow("'abc', 0, '', '08:00', 0, 5, 0, 'a', ''") +
            insertRow("4, 0, '', '08:00', 0, 5, 0, 'a', ''"));
    tasks.Load();
    EXPECT_EQ(boxesText(boxes), "13 | Несоответствие типа");
    ASSERT_EQ(tasks.Count(), 1);  // a text sorts above every number
    EXPECT_EQ(tasks.task(0)->ID, 0);

    boxes.shown.clear();
    // Here TEXT_ is missing while RUNA_ holds 'b'. The load stops at TEXT_, which is read first,
    // so RUNA_ stays empty in the task.
    db.exec(
        "DROP TABLE TBL_TASKS; CREATE TABLE TBL_TASKS (ID, TYPE_, DATE_, TIME_, CYCL_, FREQ_, "
        "WDAY_, RUNA_, DELT_ DEFAULT FALSE); INSERT INTO TBL_TASKS "
        "(ID, TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, RUNA_) "
        "VALUES (1, 0, '01.01.2001', '08:00', 1, 0, 0, 'b');");
    tasks.Load();
    EXPECT_EQ(
        boxesText(boxes),
        "1 | " +
            storeFailure("load", db.path(),
                         "в файле нет таблицы или столбца, нужных Velmora: no such column: TEXT_"));
    ASSERT_EQ(tasks.Count(), 1);  // read up to the missing column
    EXPECT_EQ(tasks.task(0)->ID, 1);
    EXPECT_EQ(tasks.task(0)->CYCL_(), 1);
    EXPECT_EQ(tasks.task(0)->RUNA_(), "");
}

TEST_F(Store, MoreThan32767RowsOverflowTheCount) {
    // The recursive query makes the rows 1 to 32767 with the texts t1 to t32767, the largest
    // number of tasks a 16-bit count can hold.
    db.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 32767) "
        "INSERT INTO TBL_TASKS (ID, TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) "
        "SELECT i, 3, '', '08:00', 0, 5, 0, 't' || i, '' FROM n;");
    tasks.Load();
    EXPECT_EQ(tasks.Count(), 32767);
    EXPECT_EQ(boxesText(boxes), "");
    // The last index belongs to the lowest ID, 1.
    EXPECT_EQ(tasks.task(32766)->TEXT_(), "t1");

    // Shifting the IDs down to 0 to 32766 frees 32767 for one more row. Every ID still fits 16
    // bits, so only the number of rows, now 32768, can overflow.
    db.exec(
        "UPDATE TBL_TASKS SET ID = ID - 1; "
        "INSERT INTO TBL_TASKS (ID, TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) "
        "VALUES (32767, 3, '', '08:00', 0, 5, 0, 'last', '');");
    tasks.Load();
    EXPECT_EQ(boxesText(boxes), "6 | Переполнение");
    // The load keeps what fitted. The row left out is the last in order, t1 with ID 0, so the
    // final index now holds t2.
    EXPECT_EQ(tasks.Count(), 32767);
    EXPECT_EQ(tasks.task(0)->TEXT_(), "last");
    EXPECT_EQ(tasks.task(32766)->TEXT_(), "t2");
}

// IDs are 16-bit: the add that would hand out 32768 is refused before anything
// is written, so the file stays loadable. IDs are never reused, so the rows
// and the table's counter both count.
TEST_F(Store, AnAddThatWouldHandOutId32768IsRefused) {
    struct Case {
        const char* name;
        const char* prepare;
        int count;  // tasks loaded before and after
    };
    // The highest ID given out can be known from a live row, from a marked row, from SQLite's
    // AUTOINCREMENT counter alone after a real DELETE, or, in a table without that counter, from
    // the rows alone.
    const Case cases[] = {
        {"the newest row has ID 32767",
         "INSERT INTO TBL_TASKS (ID, TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) "
         "VALUES "
         "(5, 3, '', '08:00', 0, 5, 0, 'a', ''), (32767, 3, '', '08:00', 0, 5, 0, 'b', '');",
         2},
        {"the row with ID 32767 removed",
         "INSERT INTO TBL_TASKS (ID, TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) "
         "VALUES "
         "(5, 3, '', '08:00', 0, 5, 0, 'a', ''), (32767, 3, '', '08:00', 0, 5, 0, 'b', '');"
         "UPDATE TBL_TASKS SET DELT_ = TRUE WHERE ID = 32767;",
         1},
        {"only the counter remembers 32767 (rows purged by other means)",
         "INSERT INTO TBL_TASKS (ID, TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) "
         "VALUES "
         "(5, 3, '', '08:00', 0, 5, 0, 'a', ''), (32767, 3, '', '08:00', 0, 5, 0, 'b', '');"
         "DELETE FROM TBL_TASKS WHERE ID = 32767;",
         1},
        {"a table made without the counter",
         "DROP TABLE TBL_TASKS; CREATE TABLE TBL_TASKS (ID INTEGER PRIMARY KEY, TYPE_, DATE_, "
         "TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_, DELT_ NOT NULL DEFAULT FALSE);"
         "INSERT INTO TBL_TASKS (ID, TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) "
         "VALUES "
         "(32767, 3, '', '08:00', 0, 5, 0, 'b', '');",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a file of its own: the counter outlives deleted rows, so a shared file
        // would carry 32767 over into the next case.
        TempDatabase file;
        file.exec(QString::fromUtf8(c.prepare));
        ScriptedMessageBoxes shown;
        clsTasks full(file.directory(), clock, shown);
        full.Load();
        ASSERT_EQ(full.Count(), c.count);
        const QByteArray before = fileBytes(file.path());
        full.addNewTask();
        EXPECT_EQ(boxesText(shown),
                  QStringLiteral("6 | Переполнение: в файле задач %1 выданы все номера задач до "
                                 "32767, новую задачу добавить нельзя")
                      .arg(file.path()));
        // A refused add leaves the loaded tasks as they were.
        EXPECT_EQ(full.Count(), c.count);
        EXPECT_EQ(fileBytes(file.path()), before);
        // Later starts still load every task.
        ScriptedMessageBoxes later;
        clsTasks again(file.directory(), clock, later);
        again.Load();
        EXPECT_EQ(again.Count(), c.count);
        EXPECT_EQ(boxesText(later), "");
    }

    // ID 32767 itself is still handed out, once.
    db.exec(insertRow("32766, 3, '', '08:00', 0, 5, 0, 'a', ''"));
    tasks.Load();
    tasks.addNewTask();
    EXPECT_EQ(ids(), (std::vector<int>{32767, 32766}));
    EXPECT_EQ(boxesText(boxes), "");
    tasks.addNewTask();
    // Only the start is compared, since the loop above has already checked the full wording.
    EXPECT_TRUE(boxesText(boxes).startsWith(QStringLiteral("6 | Переполнение")));
    EXPECT_EQ(ids(), (std::vector<int>{32767, 32766}));
}

// Files that are no task database. Every operation reports SQLite's error
// with its number, says in Russian what failed and names the file; the
// program goes on, and the file stays as it was.
TEST_F(Store, FilesThatAreNoTaskDatabaseAreReportedAndLeftAlone) {
    // The fixed seed gives the same bytes at every run, so a failure can be repeated.
    std::mt19937 gen(7);
    QByteArray random(8192, '\0');
    for (char& ch : random) ch = static_cast<char>(gen());
    // The length is given because the first byte is zero, and a plain C string would end there.
    // The 20 bytes are then padded with zeros to 4096.
    QByteArray jet("\x00\x01\x00\x00Standard Jet DB\x00", 20);
    jet.append(4096 - jet.size(), '\0');

    struct Case {
        const char* name;
        std::function<void()> prepare;
        int number;
        const char* sqlite;
        bool atOpen;  // every operation fails opening the file
    };
    // Only a missing file fails at opening. SQLite does not look at the contents until the first
    // statement, so the other files open, and the error names the operation that was under way.
    const Case cases[] = {
        {"no file", [&] { QFile::remove(db.path()); }, 14,
         "файл не открывается: unable to open database file", true},
        {"random bytes", [&] { writeFile(db.path(), random); }, 26,
         "это не файл базы данных: file is not a database", false},
        {"an Access file", [&] { writeFile(db.path(), jet); }, 26,
         "это не файл базы данных: file is not a database", false},
        {"no task table", [&] { db.exec("DROP TABLE TBL_TASKS; CREATE TABLE other (x);"); }, 1,
         "в файле нет таблицы или столбца, нужных Velmora: no such table: TBL_TASKS", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDatabase fresh;
        // QFile::copy does not overwrite an existing file, so the one spoiled by the previous case
        // has to go first.
        QFile::remove(db.path());
        ASSERT_TRUE(QFile::copy(fresh.path(), db.path()));
        db.exec(QStringLiteral("DELETE FROM TBL_TASKS;") +
                insertRow("1, 3, '', '08:00', 0, 5, 0, 'a', ''") +
                insertRow("2, 3, '', '08:00', 0, 5, 0, 'b', ''"));
        // The tasks are loaded while the file is still good, so that the remove and the save have
        // a task to work on after it is spoiled.
        tasks.Load();
        ASSERT_EQ(tasks.Count(), 2);
        c.prepare();
        const QByteArray before = fileBytes(db.path());
        boxes.shown.clear();

        tasks.addNewTask();
        EXPECT_EQ(tasks.Count(), 2);
        tasks.removeTask(0);
        EXPECT_EQ(tasks.Count(), 2);
        tasks.task(0)->TEXT_(QStringLiteral("new"));
        tasks.task(0)->Save();
        EXPECT_EQ(tasks.task(0)->TEXT_(), "new");  // the collection keeps what the table did not
        tasks.Load();
        // Unlike the failed writes, which leave both tasks in place, a failed load ends with an
        // empty collection. It therefore has to come last here.
        EXPECT_EQ(tasks.Count(), 0);
        QStringList expected;
        // Each of the four operations shows exactly one box, in the order they ran; with no file,
        // all four carry the text for opening.
        for (const char* op : {"add", "remove", "save", "load"})
            expected << QString::number(c.number) + QStringLiteral(" | ") +
                            storeFailure(c.atOpen ? "open" : op, db.path(), c.sqlite);
        EXPECT_EQ(boxesText(boxes), expected.join(QLatin1Char('\n')));
        EXPECT_EQ(fileBytes(db.path()), before);
    }
}

// Runs the four operations as a user who may read the file but not write it
// (root in CI is made "nobody" for this) and reports what each did.
TEST_F(Store, AReadOnlyFileLoadsButRefusesEveryWrite) {
    db.exec(insertRow("1, 3, '', '08:00', 0, 5, 0, 'a', ''") +
            insertRow("2, 3, '', '08:00', 0, 5, 0, 'b', ''"));
    // The child may run as another user, who needs to enter the folder and read the file; write
    // permission on the file is taken away from everyone.
    ASSERT_EQ(::chmod(QFile::encodeName(db.directory()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(db.path()).constData(), 0444), 0);
    const QByteArray before = fileBytes(db.path());

    // The child only describes what happened and returns it as text; the comparison is made here,
    // in the test's own process.
    const QString report = testing::runInChild(
        [&] {
            QString out;
            ScriptedMessageBoxes childBoxes;
            clsTasks ro(db.directory(), clock, childBoxes);
            auto note = [&](const char* op) {
                out += QString::fromLatin1(op) + QStringLiteral(": ") +
                       QString::number(ro.Count()) + QStringLiteral(" [") + boxesText(childBoxes) +
                       QStringLiteral("]\n");
                // Emptied after every note, so that each line of the report shows the boxes of its
                // own operation only.
                childBoxes.shown.clear();
            };
            ro.Load();
            note("load");
            // With nothing loaded, task(0) below would throw, so the report ends here and the
            // comparison shows the failed load.
            if (ro.Count() == 0) return out;
            ro.addNewTask();
            note("add");
            // The removal is refused and task 0 stays, which gives the save that follows a task to
            // write.
            ro.removeTask(0);
            note("remove");
            ro.task(0)->TEXT_(QStringLiteral("changed"));
            ro.task(0)->Save();
            note("save");
            return out;
        },
        true);
    // Without the change of user, root would not be held back by the file's permissions, so the
    // test is skipped and not failed.
    if (report == "cannot drop to nobody") GTEST_SKIP() << report.toStdString();
    const char* readOnly = "файл только для чтения: attempt to write a readonly database";
    EXPECT_EQ(report, QStringLiteral("load: 2 []\n"
                                     "add: 2 [8 | %1]\n"
                                     "remove: 2 [8 | %2]\n"
                                     "save: 2 [8 | %3]\n")
                          .arg(storeFailure("add", db.path(), readOnly),
                               storeFailure("remove", db.path(), readOnly),
                               storeFailure("save", db.path(), readOnly)));
    EXPECT_EQ(fileBytes(db.path()), before);
    ::chmod(QFile::encodeName(db.path()).constData(), 0644);
}

TEST_F(Store, ALockHeldElsewhereIsWaitedForThenReported) {
    db.exec(insertRow("1, 3, '', '08:00', 0, 5, 0, 'a', ''"));
    tasks.Load();
    const QByteArray before = fileBytes(db.path());
    auto busy = [&](const char* op) {
        return QStringLiteral("5 | ") +
               storeFailure(op, db.path(), "файл занят другой программой: database is locked");
    };
    {
        LockHolder lock(db.path());
        ASSERT_TRUE(lock.locked());
        tasks.addNewTask();
        EXPECT_EQ(boxesText(boxes), busy("add"));
        tasks.removeTask(0);
        tasks.task(0)->TEXT_(QStringLiteral("b"));
        tasks.task(0)->Save();
        EXPECT_EQ(tasks.Count(), 1);
        tasks.Load();
        EXPECT_EQ(tasks.Count(), 0);
        // The box of the add checked above was not cleared, so it is the first of the four.
        EXPECT_EQ(boxesText(boxes),
                  QStringList({busy("add"), busy("remove"), busy("save"), busy("load")})
                      .join(QLatin1Char('\n')));
    }
    EXPECT_EQ(fileBytes(db.path()), before);

    // A lock let go within the wait does not disturb the operation.
    boxes.shown.clear();
    {
        // The lock is let go after 300 ms, well within the time an operation waits for it, so the
        // add succeeds late and shows no box.
        LockHolder lock(db.path(), 300);
        ASSERT_TRUE(lock.locked());
        tasks.addNewTask();
    }
    EXPECT_EQ(boxesText(boxes), "");
    // The failed load had emptied the collection, so a count of 2 means that the add read the
    // file's own task back in beside the new one.
    EXPECT_EQ(tasks.Count(), 2);
}

}  // namespace
}  // namespace velmora
