// SPDX-License-Identifier: GPL-3.0-or-later
// The --list and --next tables made row by row from the store are the bytes
// the task objects' tables give, for tasks of every kind and odd rows.
#include "app/commandoutput.h"
#include "app/listingoutput.h"
#include "app/runcommand.h"
#include "app/taskrequests.h"
#include "fakes.h"
#include "platform/apperror.h"
#include "tasks/clstasks.h"
#include "tasks/nextrun.h"
#include "tasks/optionsstore.h"
#include "tasks/snoozestore.h"
#include "tasks/taskstore.h"

#include <gtest/gtest.h>

#include <optional>

namespace velmora {
namespace {

using testing::insertRow;
using testing::ManualClock;
using testing::TempDatabase;

// One task to be stored: the columns of its own row, and the options and rule that write() puts
// elsewhere under the same ID. Tests pass rows around by pointer, so a Row has to outlive the
// vectors that name it.
struct Row {
    const char* name;
    // The columns after ID, as SQL literals.
    const char* values;
    // Left at the default, nothing is written to the options store for the task.
    TaskOptions options = {};
    // Null and empty differ: null leaves the task without a rule record, while "" stores a record
    // whose rule text is empty.
    const char* rule = nullptr;
    // Takes effect only beside a non-null rule, as both go into one record.
    const char* exceptionDates = "";
};

TaskOptions pausedOptions() {
    TaskOptions o;
    o.paused = true;
    return o;
}

TaskOptions reminderOptions() {
    TaskOptions o;
    o.important = true;
    o.untilDoneMinutes = 10;
    o.aheadMinutes = 15;
    o.sound = true;
    return o;
}

TaskOptions wakeOptions() {
    TaskOptions o;
    o.wake = true;
    return o;
}

TaskOptions skipOptions() {
    TaskOptions o;
    // The 10:00 of the task dated on the 18th.
    o.skippedFiring = DateTime::fromSeconds(DateTime::fromDate(2007, 12, 18).seconds() + 36000);
    return o;
}

// The clock of the tests stands at Monday 17 December 2007 09:05:40.
const Row Rows[] = {
    {"on a date", "0, '18.12.2007', '10:00', 1, 0, 0, 'врач', ''"},
    {"on a date passed", "0, '01.01.2000', '10:00', 1, 0, 0, 'было', ''"},
    {"on a weekday with both texts", "1, '', '9:30', 0, 15, 3, 'планёрка', 'run me'"},
    {"daily, a program only", "2, '17.12.2007', '23:59', 0, 0, 0, '', 'prog --flag'"},
    {"daily, neither text", "2, '', '09:06', 1, 0, 0, '', ''"},
    {"from a date, every 30 minutes", "3, '18.12.2007', '08:15', 0, 30, 0, 'с завтра', ''"},
    {"every minute", "3, '17.12.2007', '00:00', 0, 0, 0, 'каждую минуту', ''"},
    {"by a rule",
     "3, '17.12.2007', '10:00', 1, 0, 0, 'по правилу', ''",
     {},
     "FREQ=WEEKLY;BYDAY=MO,FR",
     "20071221"},
    {"by a rule, every hour within its days",
     "3, '18.12.2007', '08:00', 0, 60, 0, 'часто', ''",
     {},
     "FREQ=DAILY;COUNT=3"},
    {"by a rule that cannot be read",
     "3, '17.12.2007', '10:00', 1, 0, 0, 'сломано', ''",
     {},
     "NOT A RULE"},
    {"by an empty rule", "3, '17.12.2007', '10:00', 1, 0, 0, 'пусто', ''", {}, ""},
    {"a rule on a task of another type",
     "0, '19.12.2007', '10:00', 1, 0, 0, 'без правила', ''",
     {},
     "FREQ=DAILY"},
    {"paused", "2, '', '12:00', 1, 0, 0, 'пауза', ''", pausedOptions()},
    {"paused, a program only", "2, '', '12:00', 1, 0, 0, '', 'prog'", pausedOptions()},
    {"paused, by a rule", "3, '17.12.2007', '10:00', 1, 0, 0, 'пауза', ''", pausedOptions(),
     "FREQ=DAILY"},
    {"important, until done", "0, '18.12.2007', '11:00', 1, 0, 0, 'важно', ''", reminderOptions()},
    {"waking the computer", "0, '18.12.2007', '07:00', 1, 0, 0, 'проснись', ''", wakeOptions()},
    {"its next firing skipped", "0, '18.12.2007', '10:00', 0, 60, 0, 'пропуск', ''", skipOptions()},
    {"line breaks of every form and tabs",
     "0, '18.12.2007', '10:00', 1, 0, 0, 'a' || char(13, 10) || 'b' || char(13) || 'c' || "
     "char(10) || 'd' || char(8232) || 'e' || char(8233) || 'f' || char(9) || 'g' || char(13), "
     "char(10) || 'run' || char(9)"},
    {"a break at each end",
     "0, '18.12.2007', '10:00', 1, 0, 0, char(10) || 'x' || char(13, 10), "
     "''"},
    {"a byte order mark first", "0, '18.12.2007', '10:00', 1, 0, 0, char(65279) || 'bom', ''"},
    {"only a byte order mark", "0, '18.12.2007', '10:00', 1, 0, 0, char(65279), ''"},
    {"bytes that are no UTF-8",
     "0, '18.12.2007', '10:00', 1, 0, 0, CAST(X'61FF62C0AFEDA080E282' AS TEXT), "
     "CAST(X'F4908080' AS TEXT)"},
    {"a NUL inside", "0, '18.12.2007', '10:00', 1, 0, 0, CAST(X'610062' AS TEXT), ''"},
    {"four-byte and other characters",
     "0, '18.12.2007', '10:00', 1, 0, 0, '😀 ∑ ё' || char(65535) || char(57344), 'é'"},
    {"texts that are numbers and a blob", "0, '18.12.2007', '10:00', 1, 0, 0, 42, X'6869'"},
    {"a float message", "0, '18.12.2007', '10:00', 1, 0, 0, 2.5, ''"},
    {"type above 3", "7, '18.12.2007', '10:00', 1, 0, 0, 'тип 7', ''"},
    {"a negative type", "-1, '18.12.2007', '10:00', 1, 0, 0, 'тип -1', ''"},
    {"odd repeat mode and interval", "2, '', '10:00', 5, -3, 4, 'режим', ''"},
    {"weekday 0", "1, '', '10:00', 1, 0, 0, 'день 0', ''"},
    {"a date that is no date", "0, 'завтра', '10:00', 1, 0, 0, 'дата', ''"},
    {"an empty and a bad time", "0, '18.12.2007', '', 1, 0, 0, 'время', ''"},
    {"a time out of range", "3, '18.12.2007', '25:00', 1, 0, 0, 'время', ''"},
    {"numbers given as texts and floats", "'2', '', 10.5, '0', 2.5, '1', 'числа', ''"},
};

// Makes each table in two ways for the same store. The objects helpers load all the tasks first
// and give the expected text; the rows helpers feed a writer one row at a time and give the text
// under test. Both sides share the clock, the start minute and the problems, so a difference can
// come only from how the table is made.
class ListingOutputTest : public ::testing::Test {
  protected:
    // Fills the file with the rows, ID 1 onwards.
    void write(const TempDatabase& db, const std::vector<const Row*>& rows) const {
        const TaskStore store(db.directory(), clock);
        int id = 0;
        for (const Row* r : rows) {
            ++id;
            // The values are pasted in as SQL, not bound as parameters, so the database evaluates
            // char(), CAST and X'' itself. That is how NULs, malformed UTF-8 and values of
            // unexpected types get into the columns.
            db.exec(insertRow(QString::number(id) + QStringLiteral(", ") +
                              QString::fromUtf8(r->values)));
            if (!r->options.isDefault())
                OptionsStore(store).write(static_cast<std::int16_t>(id), r->options);
            // Tests the pointer and not the text, so that an empty rule is still stored.
            if (r->rule) {
                // Made at the first rule and met again at later ones in the same file, hence IF
                // NOT EXISTS. Without a rule among the rows, this table is not created here.
                db.exec(
                    QStringLiteral("CREATE TABLE IF NOT EXISTS TBL_RULES (ID INTEGER PRIMARY "
                                   "KEY, RULE_ TEXT NOT NULL, EXDATE_ TEXT NOT NULL DEFAULT "
                                   "'')"));
                // The texts are quoted but not escaped, so a rule must hold no apostrophe. As the
                // eighth of all the rows, "by a rule" becomes (8, 'FREQ=WEEKLY;BYDAY=MO,FR',
                // '20071221'); the excepted day is a Friday, one the rule would otherwise give.
                db.exec(QStringLiteral("INSERT INTO TBL_RULES VALUES (%1, '%2', '%3')")
                            .arg(id)
                            .arg(QString::fromUtf8(r->rule), QString::fromUtf8(r->exceptionDates)));
            }
        }
    }

    std::string objectsList(const TaskStore& store) const {
        return taskListText(readTasks(store), from, programNextRun(), problems)
            .toUtf8()
            .toStdString();
    }
    std::string rowsList(const TaskStore& store) const {
        TaskListWriter list(from, programNextRun(), [this] { return problems; });
        // One task object serves the whole read, so anything a row left behind in it could show in
        // the lines of a later row.
        clsTask row(clock);
        store.readEach(row, [&list](clsTask& t, const TaskRowTexts& texts) { list.add(t, texts); });
        return list.take();
    }
    // The same through a sink that takes the lines whenever 100 bytes are made.
    std::string rowsListPrinted(const TaskStore& store) const {
        // The sink gets views and copies their bytes at once, as a view does not own them.
        std::string printed;
        TaskListWriter list(
            from, programNextRun(), [this] { return problems; },
            [&printed](std::string_view lines) { printed.append(lines); }, 100);
        clsTask row(clock);
        store.readEach(row, [&list](clsTask& t, const TaskRowTexts& texts) { list.add(t, texts); });
        // With a sink, the last lines must go there too, even when under 100 bytes, and take()
        // must return nothing. EXPECT is used because ASSERT cannot stand in a function that
        // returns a value.
        EXPECT_EQ(list.take(), std::string());
        return printed;
    }
    std::string objectsNext(const TaskStore& store, int count) const {
        return nextFiringsText(readTasks(store), count, from, programNextRun(),
                               SnoozeStore(store).readAll())
            .toUtf8()
            .toStdString();
    }
    std::string rowsNext(const TaskStore& store, int count) const {
        // The count is given before the first row, so the writer can drop firings as it goes; the
        // snoozed reminders join only in finish(), after the last row.
        NextFiringsWriter next(clock, count, from, programNextRun());
        clsTask row(clock);
        store.readEach(row, [&next](clsTask& t, const TaskRowTexts& texts) { next.add(t, texts); });
        return next.finish(SnoozeStore(store).readAll());
    }

    ManualClock clock;
    // Initialised from the clock, so it must stay declared after it: members are initialised in
    // order of declaration.
    const DateTime from = firstMinuteOfNewStart(clock.now());
    // Not empty, so that the lists have a problem to show and its text is compared as well.
    const QStringList problems{QStringLiteral("нет программы velmora-wake")};
};

TEST_F(ListingOutputTest, EachKindOfTaskListsAsItsTaskObject) {
    for (const Row& r : Rows) {
        SCOPED_TRACE(r.name);
        // A new database for each row gives every task ID 1 and keeps one odd row from affecting
        // the next.
        TempDatabase db;
        write(db, {&r});
        const TaskStore store(db.directory(), clock);
        const std::string expected = objectsList(store);
        // Two empty texts would compare equal and prove nothing.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(rowsList(store), expected);
        EXPECT_EQ(rowsListPrinted(store), expected);
        EXPECT_EQ(rowsNext(store, 3), objectsNext(store, 3));
    }
}

// Many tasks of one minute and snoozed reminders: the kept few give the same
// firings, in the same order, for counts below, at and above the tasks'.
TEST_F(ListingOutputTest, AllKindsTogetherGiveTheSameTables) {
    TempDatabase db;
    std::vector<const Row*> all;
    for (const Row& r : Rows) all.push_back(&r);
    // The same rows again: firings of one minute, decided by their place.
    for (const Row& r : Rows) all.push_back(&r);
    write(db, all);
    const TaskStore store(db.directory(), clock);
    const SnoozeStore snoozes(store);
    // One reminder falls exactly on the start minute, the edge of the range, and the other an hour
    // after it.
    snoozes.add(from, QStringLiteral("отложено на сейчас"));
    snoozes.add(DateTime::fromSeconds(from.seconds() + 3600), QStringLiteral("через час"));
    EXPECT_EQ(rowsList(store), objectsList(store));
    EXPECT_EQ(rowsListPrinted(store), objectsList(store));
    for (const int count : {1, 2, 5, 12, 40, 1000}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(rowsNext(store, count), objectsNext(store, count));
    }
}

// Firings of tasks in scattered order, two tasks to a minute, some repeating:
// every count gives the lines of the task objects' table.
TEST_F(ListingOutputTest, NextKeepsTheTasksOfTheEarliestFirings) {
    TempDatabase db;
    for (int i = 1; i <= 40; ++i) {
        // 7 and 20 share no factor, so tasks i and i + 20 get the same minute and each minute from
        // 0 to 19 is used twice: tasks 1 and 21 both fire at 10:07, while task 2 fires at 10:14.
        const int minute = i * 7 % 20;
        // Every fourth task repeats each 13 minutes, so its later firings mix with the first ones
        // of others. Task 12 starts at 10:04 and comes again at 10:17, the minute of tasks 11 and
        // 31.
        const bool periodic = i % 4 == 0;
        // %1 stands twice and a single arg(i) fills both, the ID and the message. The minute is
        // padded to two digits, 7 becoming 07.
        db.exec(insertRow(QStringLiteral("%1, 0, '17.12.2007', '10:%2', %3, %4, 0, 'задача %1', ''")
                              .arg(i)
                              .arg(minute, 2, 10, QLatin1Char('0'))
                              .arg(periodic ? 0 : 1)
                              .arg(periodic ? 13 : 0)));
    }
    const TaskStore store(db.directory(), clock);
    // Task 5 shares 10:15 with task 25, so a paused and an active task meet in one minute.
    OptionsStore(store).write(5, pausedOptions());
    // The reminder ties with tasks 9 and 29, which also fire at 10:03, so its place among equals
    // is compared too.
    SnoozeStore(store).add(DateTime::fromParts(2007, 12, 17, 10, 3, 0), QStringLiteral("отложено"));
    // Runs past the 40 tasks, so the limit is tried at every size below, at and above their
    // number.
    for (int count = 1; count <= 45; ++count) {
        SCOPED_TRACE(count);
        EXPECT_EQ(rowsNext(store, count), objectsNext(store, count));
    }
}

// A failure is the one the task objects' table ends on: a load error of a
// later row before a weekday out of range, which fails as the table does.
TEST_F(ListingOutputTest, FailsAsTheTaskObjectsTableFails) {
    const Row badWeekday{"weekday 9", "1, '', '10:00', 1, 0, 9, 'день 9', ''"};
    const Row badType{"a type that is no number", "'abc', '', '10:00', 1, 0, 0, 'тип', ''"};
    // Drops the text and keeps only the error; nullopt means that nothing was thrown. An exception
    // of another type passes through and fails the test.
    const auto failure = [](const auto& make) -> std::optional<AppError> {
        try {
            (void)make();
        } catch (const AppError& e) {
            return e;
        }
        return std::nullopt;
    };
    // In the second case a good row comes first, so the row writer may already hold a line when
    // the read fails; the error must still reach the caller.
    for (const auto& rows : {std::vector{&badWeekday}, std::vector{&Rows[0], &badType},
                             std::vector{&badType, &badWeekday}}) {
        SCOPED_TRACE(rows.front()->name);
        TempDatabase db;
        const TaskStore store(db.directory(), clock);
        write(db, rows);
        // The reading is inside the call as well, so errors of loading and of making the table are
        // caught alike.
        const auto expected = failure([&] { return objectsList(store); });
        const auto got = failure([&] { return rowsList(store); });
        // Both are asserted before use, as reading through an empty optional is undefined.
        ASSERT_TRUE(expected.has_value());
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->number(), expected->number());
        // The number alone could match for two different failures, so the described text is
        // compared too.
        EXPECT_EQ(describeError(*got), describeError(*expected));
    }
}

}  // namespace
}  // namespace velmora
