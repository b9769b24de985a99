// SPDX-License-Identifier: GPL-3.0-or-later
#include "scheduler/taskcheck.h"

#include "fakes.h"
#include "platform/notify/notifyicondata.h"
#include "platform/posixprogramstarter.h"
#include "qtprinters.h"
#include "scheduler/tasksource.h"
#include "tasks/clstask.h"
#include "tasks/clstasks.h"
#include "tasks/nextrun.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace velmora {
namespace {

using testing::ManualClock;
using testing::RecordingProgramStarter;
using testing::ScriptedMessageBoxes;
using testing::ScriptedRandom;
using testing::TempDatabase;

// Monday 17 December 2007 and the days around it.
const DateTime Monday = DateTime::fromDate(2007, 12, 17);
// Like its neighbours this is a date at midnight. runAt adds the time of day to it in seconds, so
// a day constant that carried a time would shift the checks of its rows.
const DateTime Tuesday = DateTime::fromDate(2007, 12, 18);
const DateTime Wednesday = DateTime::fromDate(2007, 12, 19);

// One task as a table row writes it. Rows fill the fields by position, so a new field belongs at
// the end with a default; one put in the middle would shift the values of the existing rows. Left
// as it is, the spec is a daily task from 09:00 with interval 0, which fires in each due check.
struct TaskSpec {
    std::int16_t type = TypeDaily;
    const char* date = "";
    const char* time = "09:00";
    std::int16_t cycl = CyclePeriodic;
    std::int16_t freq = 0;
    // The rows use 1 for Monday and 3 for Wednesday; 0 matches no day, so a weekday task left with
    // this default does not fire.
    std::int16_t wday = 0;
    const char* text = "x";
    const char* runa = "";
    const char* held = "";  // a program from the calendar server, not allowed here
};

// The time of one check, again filled by position. A default Moment has the empty day DateTime(),
// which the catch-up table uses to say that no minutes were skipped.
struct Moment {
    DateTime day;
    int h;
    int m;
    int s = 0;
    bool startup = false;
};

// Names a check in the trace of a failing row, for example "17.12.2007 14:07:35 start-up". The
// rows put several checks in one test, so without it a failure would not tell which of them went
// wrong.
QString hhmmss(const Moment& at) {
    return QString::asprintf("%02d.%02d.%04d %02d:%02d:%02d%s", at.day.day(), at.day.month(),
                             at.day.year(), at.h, at.m, at.s, at.startup ? " start-up" : "");
}

// The tests fill the task list after the source and the check have been built on it, and some
// clear it between two checks, so the source has to read the live vector. The program starter and
// the random numbers are fakes: no program runs, and the texts come out the same in each run.
class TaskCheckTest : public ::testing::Test {
  protected:
    // The arguments of one displayBalloon call, kept for comparison.
    struct Balloon {
        QString title;
        QString text;
        std::int32_t flags;
    };

    // Balloons are recorded in the order of the checks. A check shows one even when nothing fires,
    // so the size of the list also counts the checks made so far, and back() is the latest.
    TaskCheckTest() {
        check.displayBalloon = [this](const QString& title, const QString& text,
                                      std::int32_t flags) {
            balloons.push_back({title, text, flags});
        };
    }

    // Builds the task through its setters and appends it, so the order of the add calls is the
    // collection order that the expected texts rely on. The returned reference lets a test set the
    // ID or the options afterwards. It stays good when the vector grows, as the task itself is
    // held by a shared pointer, but not after tasks.clear().
    clsTask& add(const TaskSpec& s) {
        auto t = std::make_shared<clsTask>(clock);
        t->TYPE_(s.type);
        t->DATE_(QString::fromUtf8(s.date));
        t->TIME_(QString::fromUtf8(s.time));
        t->CYCL_(s.cycl);
        t->FREQ_(s.freq);
        t->WDAY_(s.wday);
        t->TEXT_(QString::fromUtf8(s.text));
        t->RUNA_(QString::fromUtf8(s.runa));
        // A held program is kept apart from RUNA_. With RUNA_ empty and this one set, the check
        // adds the notice that the program was not started and hands nothing to the starter.
        t->heldProgram(QString::fromUtf8(s.held));
        tasks.push_back(t);
        return *t;
    }

    // One check at the moment, with the clock showing it: the start-up
    // check or a minute check; returns the collected text.
    QString runAt(const Moment& at) {
        // The day is midnight and the time of day is added in seconds: Monday 14:07:35 is Monday's
        // seconds plus 50400 + 420 + 35 = 50855.
        const DateTime moment = DateTime::fromSeconds(
            at.day.seconds() + DateTime::fromTime(at.h, at.m, at.s).seconds());
        // The clock has to move before the check, since the tasks and the check were built with
        // this clock while the check is also given the moment. The two must agree.
        clock.set(moment);
        if (at.startup)
            check.StartupCheck(moment);
        else
            check.CheckTasks(moment);
        // The start-up state has to end with its check. Tests run both kinds of check on one
        // object, and a state left on would make the next minute check behave as a start-up one.
        EXPECT_FALSE(check.isStartup());
        return check.balloonText();
    }

    // The order of these members matters: they are built from top to bottom, and source needs
    // tasks, while check needs source, clock, starter and random.
    ManualClock clock;
    RecordingProgramStarter starter;
    ScriptedRandom random;
    std::vector<std::shared_ptr<clsTask>> tasks;
    TaskListSource source{tasks};
    TaskCheck check{source, clock, starter, random};
    std::vector<Balloon> balloons;
};

// A row's name in the test's name: the words of its description joined by
// underscores, so that a failing row is named and runs alone (--gtest_filter).
std::string rowName(const char* what) {
    // Letters and digits are copied, and a run of other characters becomes one underscore: "type
    // -1 is never due" gives "type_1_is_never_due". Two rows of one table that differ in
    // punctuation alone would get the same name, which GoogleTest does not accept.
    std::string name;
    for (const char* p = what; *p; ++p) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // holding a byte above 127 can have.
        if (std::isalnum(static_cast<unsigned char>(*p)))
            name += *p;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    // Leading separators were not added, and trailing ones have been removed by now, so the name
    // begins and ends with a letter or digit. A description without either would give an empty
    // name.
    return name;
}

// The fixture of a table of cases: one test for each row, named by its what.
template <typename Row>
class TaskCheckTable : public TaskCheckTest, public ::testing::WithParamInterface<Row> {
  public:
    // Passed by the table macro as the name generator, so it has to be public and static, and a
    // row type used with this fixture needs a member called what.
    static std::string name(const ::testing::TestParamInfo<Row>& info) {
        return rowName(info.param.what);
    }
};

// A table's tests, each printed by its row's description.
#define VELMORA_TABLE_ROWS(table, Row, rows)                          \
    [[maybe_unused]] void PrintTo(const Row& row, std::ostream* os) { \
        *os << row.what;                                              \
    }                                                                 \
    INSTANTIATE_TEST_SUITE_P(Rows, table, ::testing::ValuesIn(rows), table::name)

// Due rules, each case a task that fires whenever it is due (periodic,
// interval 0), so that the collected text shows whether it was due.
struct DueRow {
    // The text under which the row's test is named and printed; it has to be unique within its
    // table once it has passed through rowName.
    const char* what;
    TaskSpec task;
    Moment at;
    bool due;
};
// The rows come in pairs around a limit, such as 09:59 and 10:00 for a task at 10:00. For a start
// date the time counts on the first day alone: from 17.12. at 10:00, Monday 09:59 is too early
// while Tuesday 00:00 is due. A date text that carries a time does not match its own day:
// "17.12.2007 08:00" is not due on Monday at 12:00, but as a start date it is due from Tuesday on.
const DueRow dueRows[] = {
    {"on date today, before its time", {TypeOnDate, "17.12.2007", "10:00"}, {Monday, 9, 59}, false},
    {"on date today, at its time", {TypeOnDate, "17.12.2007", "10:00"}, {Monday, 10, 0}, true},
    {"on date today, later", {TypeOnDate, "17.12.2007", "10:00"}, {Monday, 23, 59}, true},
    {"on date tomorrow", {TypeOnDate, "18.12.2007", "10:00"}, {Monday, 10, 0}, false},
    {"on date yesterday", {TypeOnDate, "16.12.2007", "10:00"}, {Monday, 10, 0}, false},
    {"on date, empty date", {TypeOnDate, "", "00:00"}, {Monday, 10, 0}, false},
    {"on date, no date at all", {TypeOnDate, "abc", "00:00"}, {Monday, 10, 0}, false},
    {"on date in year-month-day form", {TypeOnDate, "2007-12-17", "10:00"}, {Monday, 10, 0}, true},
    {"on date whose text carries a time",
     {TypeOnDate, "17.12.2007 08:00", "08:00"},
     {Monday, 12, 0},
     false},
    {"weekday 3 on Wednesday at its time",
     {TypeOnWeekday, "", "09:00", 0, 0, 3},
     {Wednesday, 9, 0},
     true},
    {"weekday 3 on Wednesday before",
     {TypeOnWeekday, "", "09:00", 0, 0, 3},
     {Wednesday, 8, 59},
     false},
    {"weekday 3 on Monday", {TypeOnWeekday, "", "09:00", 0, 0, 3}, {Monday, 12, 0}, false},
    {"weekday 1 on Monday", {TypeOnWeekday, "", "09:00", 0, 0, 1}, {Monday, 9, 0}, true},
    {"weekday 0 is no day", {TypeOnWeekday, "", "00:00", 0, 0, 0}, {Monday, 12, 0}, false},
    {"weekday ignores its date",
     {TypeOnWeekday, "18.12.2007", "09:00", 0, 0, 1},
     {Monday, 9, 0},
     true},
    {"daily 00:00 at midnight", {TypeDaily, "", "00:00"}, {Monday, 0, 0}, true},
    {"daily, empty time reads 00:00", {TypeDaily, "", ""}, {Monday, 0, 0}, true},
    {"daily, no time reads 00:00", {TypeDaily, "", "abc"}, {Monday, 0, 0}, true},
    {"daily before its time", {TypeDaily, "", "10:00"}, {Monday, 9, 59}, false},
    {"daily at its time", {TypeDaily, "", "10:00"}, {Monday, 10, 0}, true},
    {"daily, time without leading zero", {TypeDaily, "", "9:30"}, {Monday, 9, 30}, true},
    {"daily ignores a stale date", {TypeDaily, "01.01.2000", "10:00"}, {Monday, 10, 0}, true},
    {"from date, first day, before", {TypeFromDate, "17.12.2007", "10:00"}, {Monday, 9, 59}, false},
    {"from date, first day, at its time",
     {TypeFromDate, "17.12.2007", "10:00"},
     {Monday, 10, 0},
     true},
    {"from date, next day at midnight",
     {TypeFromDate, "17.12.2007", "10:00"},
     {Tuesday, 0, 0},
     true},
    {"from date, next day before its time",
     {TypeFromDate, "17.12.2007", "10:00"},
     {Tuesday, 9, 59},
     true},
    {"from date starting tomorrow", {TypeFromDate, "18.12.2007", "00:00"}, {Monday, 23, 59}, false},
    {"from date, empty date", {TypeFromDate, "", "00:00"}, {Monday, 12, 0}, false},
    {"from date text with a time, first day",
     {TypeFromDate, "17.12.2007 08:00", "08:00"},
     {Monday, 12, 0},
     false},
    {"from date text with a time, later day",
     {TypeFromDate, "17.12.2007 08:00", "08:00"},
     {Tuesday, 7, 0},
     true},
    {"type -1 is never due", {-1, "17.12.2007", "00:00"}, {Monday, 12, 0}, false},
    {"type 7 reads as from date", {7, "17.12.2007", "00:00"}, {Monday, 12, 0}, true},
    {"start-up with seconds, task of that minute",
     {TypeDaily, "", "14:07"},
     {Monday, 14, 7, 35, true},
     true},
    {"regular check of that minute", {TypeDaily, "", "14:07"}, {Monday, 14, 7, 0}, true},
};
using TaskCheckDueRules = TaskCheckTable<DueRow>;

// With interval 0 there is no repeat grid to keep a due task silent, so the text is "x" and a line
// break exactly when the due rule holds.
TEST_P(TaskCheckDueRules, ByScheduleType) {
    const DueRow& c = GetParam();
    add(c.task);
    EXPECT_EQ(runAt(c.at), c.due ? QStringLiteral("x\r\n") : QString());
    EXPECT_TRUE(check.failures().empty());
}
// Makes one test for each row, with names such as
// Rows/TaskCheckDueRules.ByScheduleType/on_date_tomorrow. It has to follow the alias and the
// table, as it uses both.
VELMORA_TABLE_ROWS(TaskCheckDueRules, DueRow, dueRows);

// The repeat rule: for each task, the checks in which it fires and the
// ones in which it does not.
struct RepeatRow {
    // The checks of a row share one task and one TaskCheck. They may go back in time and may
    // repeat a firing, so the rows also show that the repeat rule goes by the moment and not by
    // what fired before.
    const char* what;
    TaskSpec task;
    std::vector<Moment> fires;
    std::vector<Moment> silent;
};
// A daily task counts from today's start: every 7 minutes from 09:00 gives 09:07 but not 09:11. A
// weekday task counts from day zero, so Monday 09:00 lies 3 minutes past a grid point and 09:04 is
// the next. With 15 minutes both agree, because a day is 96 whole intervals. A start date of
// 10.12. at 09:00 is 9541 = 7 * 1363 minutes before Monday 00:01, which therefore fires while
// 00:00 does not.
const RepeatRow repeatRows[] = {
    {"once at 09:00",
     {TypeDaily, "", "09:00", CycleOnce},
     {{Monday, 9, 0}, {Monday, 14, 7, 35, true}, {Monday, 9, 0, 0, true}},
     {{Monday, 9, 1}, {Monday, 23, 59}, {Monday, 8, 30, 0, true}}},
    {"once ignores a stored interval",
     {TypeDaily, "", "09:00", CycleOnce, 15},
     {{Monday, 9, 0}},
     {{Monday, 9, 15}}},
    {"daily every 15 minutes from 09:00",
     {TypeDaily, "", "09:00", CyclePeriodic, 15},
     {{Monday, 9, 0},
      {Monday, 9, 15},
      {Monday, 9, 30},
      {Monday, 23, 45},
      {Tuesday, 9, 0},
      {Monday, 9, 45, 10, true}},
     {{Monday, 9, 5}, {Monday, 9, 29}, {Monday, 9, 31, 20, true}}},
    {"daily every 7 minutes counts from today's 09:00",
     {TypeDaily, "", "09:00", CyclePeriodic, 7},
     {{Monday, 9, 0}, {Monday, 9, 7}, {Tuesday, 9, 0}},
     {{Monday, 9, 4}, {Monday, 9, 11}}},
    {"weekday every 7 minutes counts from day zero",
     {TypeOnWeekday, "", "09:00", CyclePeriodic, 7, 1},
     {{Monday, 9, 4}, {Monday, 9, 11}},
     {{Monday, 9, 0}, {Monday, 9, 7}}},
    {"weekday every 15 minutes matches the daily grid",
     {TypeOnWeekday, "", "09:00", CyclePeriodic, 15, 1},
     {{Monday, 9, 0}, {Monday, 9, 15}},
     {{Monday, 9, 5}}},
    {"from date, first day passed, grid runs on around the clock",
     {TypeFromDate, "10.12.2007", "09:00", CyclePeriodic, 7},
     {{Monday, 0, 1}, {Monday, 0, 8}, {Monday, 9, 0}},
     {{Monday, 0, 0}, {Monday, 9, 1}}},
    {"from date whose text carries a time: grid from its date at the task's time",
     {TypeFromDate, "10.12.2007 18:30", "09:00", CyclePeriodic, 7},
     {{Monday, 0, 1}, {Monday, 0, 8}, {Monday, 9, 0}},
     {{Monday, 0, 0}, {Monday, 9, 1}}},
    {"on date at midnight text: grid from the task's time",
     {TypeOnDate, "17.12.2007 00:00", "10:00", CyclePeriodic, 5},
     {{Monday, 10, 0}, {Monday, 10, 5}},
     {{Monday, 10, 3}}},
    {"on date every 10 minutes",
     {TypeOnDate, "17.12.2007", "10:00", CyclePeriodic, 10},
     {{Monday, 10, 0}, {Monday, 10, 20}},
     {{Monday, 10, 15}}},
    {"interval 0 fires in every due check",
     {TypeDaily, "", "09:00", CyclePeriodic, 0},
     {{Monday, 9, 0}, {Monday, 9, 1}, {Monday, 13, 37}, {Monday, 9, 2, 30, true}},
     {{Monday, 8, 59}}},
};
using TaskCheckRepeatRule = TaskCheckTable<RepeatRow>;

// The firing checks come first and the silent ones after them, so a task that has just fired
// several times is also shown to stay quiet off its grid.
TEST_P(TaskCheckRepeatRule, FiresInItsChecksOnly) {
    const RepeatRow& c = GetParam();
    add(c.task);
    for (const Moment& at : c.fires) {
        SCOPED_TRACE(hhmmss(at).toStdString());
        EXPECT_EQ(runAt(at), QStringLiteral("x\r\n"));
    }
    for (const Moment& at : c.silent) {
        SCOPED_TRACE(hhmmss(at).toStdString());
        EXPECT_EQ(runAt(at), QString());
    }
    EXPECT_TRUE(check.failures().empty());
}
VELMORA_TABLE_ROWS(TaskCheckRepeatRule, RepeatRow, repeatRows);

// The flag tells whether the text is taken as the word for a hokku; otherwise the text is shown as
// an ordinary message.
struct HokkuRow {
    const char* what;
    const char* text;
    bool hokku;
};
// Case and surrounding spaces do not matter, but the rest has to be the word alone. A tab or a
// line break is not dropped as a space is, so a text with one of them stays a message.
const HokkuRow hokkuRows[] = {
    {"lower case", "хокку", true},
    {"upper case between spaces", " ХОККУ ", true},
    {"capital with spaces after", "Хокку  ", true},
    {"mixed case", "хОкКу", true},
    {"with a mark", "хокку!", false},
    {"with a line break", "хокку\r\n", false},
    {"after a tab", "\tхокку", false},
    {"split by a space", "хок ку", false},
    {"a letter too many", "хоккуу", false},
    {"in latin letters", "hokku", false},
    {"empty", "", false},
};
using TaskCheckHokkuWord = TaskCheckTable<HokkuRow>;

TEST_P(TaskCheckHokkuWord, MakesTheHokkuOrStaysTheMessage) {
    const HokkuRow& c = GetParam();
    // With the scripted random numbers the first two lines come out the same, which makes the text
    // a fixed one that can be compared whole.
    const QString hokku = QStringLiteral(
        "Поднял травинку солдат\r\nПоднял травинку солдат\r\nСправедливости нет.\r\n");
    // Due from 00:00 with interval 0, so the noon check finds the task due whatever its text is.
    add({TypeDaily, "", "00:00", CyclePeriodic, 0, 0, c.text});
    const QString text = QString::fromUtf8(c.text);
    // Three outcomes: the hokku, nothing for an empty text, or the text with a line break added.
    // The break is added even if the text ends in one, so "хокку\r\n" comes back with two.
    EXPECT_EQ(runAt({Monday, 12, 0}), c.hokku          ? hokku
                                      : text.isEmpty() ? QString()
                                                       : text + QStringLiteral("\r\n"));
}
VELMORA_TABLE_ROWS(TaskCheckHokkuWord, HokkuRow, hokkuRows);

TEST_F(TaskCheckTest, HokkuTaskNeverStartsItsProgramAndIsSilentAtStartUp) {
    // The leading space shows that the word is recognised for the program rule too, not just for
    // the text.
    add({TypeDaily, "", "00:00", CyclePeriodic, 0, 0, " хокку", "/bin/true"});
    EXPECT_EQ(runAt({Monday, 12, 0, 30, true}), QString());
    // No reseeding means that the start-up check did not even compose a hokku. This has to be
    // looked at before the minute check below, which reseeds once.
    EXPECT_TRUE(random.reseeds.empty());

    const QString text = runAt({Monday, 12, 1});
    // Each of the three lines ends in a break, the last one included, so three breaks mean three
    // lines.
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 3);
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\nСправедливости нет.\r\n")));
    EXPECT_EQ(random.reseeds.size(), 1u);
    EXPECT_TRUE(starter.started.isEmpty());
}

// The held program comes last and has a default, so the rows without one can leave it out.
struct LinesRow {
    const char* what;
    const char* text;
    const char* runa;
    const char* expected;
    const char* held = "";
};
// The message comes before the line about the program. A started program is shown with its command
// line, while a held one gives a fixed notice without it, so the balloon does not show what was
// held back.
const LinesRow linesRows[] = {
    {"message and program", "Обед", "/usr/bin/xterm -e top",
     "Обед\r\nСтарт: /usr/bin/xterm -e top\r\n"},
    {"program only", "", "gedit", "Старт: gedit\r\n"},
    {"message kept as written", "  Позвонить МАМЕ ", "", "  Позвонить МАМЕ \r\n"},
    {"nothing at all", "", "", ""},
    // A program from the calendar server that this machine has not
    // allowed: the message shows and says so, nothing starts.
    {"message and a held program", "Обед", "", "Обед\r\nПрограмма с сервера не запущена\r\n",
     "/usr/bin/xterm -e top"},
    {"a held program only", "", "", "Программа с сервера не запущена\r\n", "gedit"},
};
using TaskCheckMessageAndProgramLines = TaskCheckTable<LinesRow>;

TEST_P(TaskCheckMessageAndProgramLines, OfOneTask) {
    const LinesRow& c = GetParam();
    add({TypeDaily, "", "00:00", CyclePeriodic, 0, 0, c.text, c.runa, c.held});
    EXPECT_EQ(runAt({Monday, 12, 0}), QString::fromUtf8(c.expected));
    // The starter gets the command line as stored, without the "Старт: " that the balloon puts
    // before it. For the held rows runa is empty, and so nothing may have been started.
    EXPECT_EQ(starter.started, *c.runa ? QStringList{QString::fromUtf8(c.runa)} : QStringList{});
    // This holds for the row without message and program as well: a due task that adds no line
    // still leaves a check with one balloon.
    EXPECT_EQ(balloons.size(), 1u);
}
VELMORA_TABLE_ROWS(TaskCheckMessageAndProgramLines, LinesRow, linesRows);

TEST_F(TaskCheckTest, BalloonEndsEveryCheckAndLinesFollowCollectionOrder) {
    // A check without tasks gives the base case: the title, an empty text and the flag for no
    // sound.
    runAt({Monday, 12, 0});
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0].title, QStringLiteral("Velmora"));
    EXPECT_EQ(balloons[0].text, QString());
    EXPECT_EQ(balloons[0].flags, nid::NIIF_INFO | nid::NIIF_NOSOUND);

    // The task added first has to come first in the text. The one at 23:00 is not due at noon and
    // must leave no trace in it.
    add({TypeDaily, "", "12:00", CycleOnce, 0, 0, "новая"});
    add({TypeDaily, "", "12:00", CycleOnce, 0, 0, "старая"});
    add({TypeDaily, "", "23:00", CycleOnce, 0, 0, "не сейчас"});
    runAt({Monday, 12, 0});
    ASSERT_EQ(balloons.size(), 2u);
    EXPECT_EQ(balloons[1].text, QStringLiteral("новая\r\nстарая\r\n"));

    // The next check in which nothing fires empties the text, which removes the balloon.
    runAt({Monday, 12, 1});
    ASSERT_EQ(balloons.size(), 3u);
    EXPECT_EQ(balloons[2].text, QString());
}

// A balloon sounds when a task that put lines into it asks for the sound;
// one that fires without adding a line (a hokku at start-up, a program that
// did not start) adds no sound, and one that is not due none either.
struct SoundFired {
    // One task of a sound row. Its time defaults to 09:00, the minute of the check; a warning row
    // sets a later time and the minutes ahead instead, as 09:10 with 10 does, so that the warning
    // falls at 09:00.
    const char* text;
    const char* runa;
    bool sound;
    const char* time = "09:00";
    std::int16_t ahead = 0;
};
struct SoundRow {
    const char* what;
    std::vector<SoundFired> tasks;  // due (or warned of) at 09:00
    bool startup;
    bool sounds;
};
// The sound follows the lines and not the firing. The program that does not start and the hokku at
// start-up both ask for the sound and add no line, so the quiet task beside them gives a quiet
// balloon.
const std::vector<SoundRow> soundRows = {
    {"a silent task", {{"тихо", "", false}}, false, false},
    {"a task with the sound", {{"громко", "", true}}, false, true},
    {"one of two asks", {{"тихо", "", false}, {"громко", "", true}}, false, true},
    {"a program's line alone", {{"", "/bin/true", true}}, false, true},
    {"a program that did not start",
     {{"тихо", "", false}, {"", "/no/such/program", true}},
     false,
     false},
    {"a hokku in the minute", {{"хокку", "", true}}, false, true},
    {"a warning ahead", {{"тихо", "", false}, {"скоро", "", true, "09:10", 10}}, false, true},
    {"a hokku at start-up adds nothing", {{"тихо", "", false}, {"хокку", "", true}}, true, false},
};
using TaskCheckBalloonSound = TaskCheckTable<SoundRow>;

TEST_P(TaskCheckBalloonSound, SoundsWhenATaskOfItAsks) {
    const SoundRow& c = GetParam();
    // Has to be set before the check runs. The starter then fails this one command line and starts
    // the others.
    starter.failing = QStringList{QStringLiteral("/no/such/program")};
    for (const SoundFired& f : c.tasks) {
        TaskOptions o;
        o.sound = f.sound;
        o.aheadMinutes = f.ahead;
        add({TypeDaily, "", f.time, CycleOnce, 0, 0, f.text, f.runa}).OPTIONS(o);
    }
    // A task with the sound that is not due.
    TaskOptions loud;
    // Added to each row as a control: if the check looked at the options of tasks that are not
    // due, the quiet rows would sound.
    loud.sound = true;
    add({TypeDaily, "", "23:00", CycleOnce, 0, 0, "позже"}).OPTIONS(loud);
    runAt({Monday, 9, 0, 0, c.startup});
    ASSERT_EQ(balloons.size(), 1u);
    // Makes sure that a quiet balloon below is quiet because of the options and not because
    // nothing was shown.
    EXPECT_FALSE(balloons[0].text.isEmpty());
    EXPECT_EQ(balloons[0].flags, c.sounds ? nid::NIIF_INFO : nid::NIIF_INFO | nid::NIIF_NOSOUND);
    // The next check starts silent again.
    tasks.clear();
    // With the task list empty nothing can ask for the sound, so a flag left over from the check
    // before would show here.
    runAt({Monday, 9, 1});
    EXPECT_EQ(balloons.back().flags, nid::NIIF_INFO | nid::NIIF_NOSOUND);
}
VELMORA_TABLE_ROWS(TaskCheckBalloonSound, SoundRow, soundRows);

// The failure rule has to hold for both kinds of check, so the kind is all that the rows differ
// in.
struct CheckKindRow {
    const char* what;
    bool startup;
};
const CheckKindRow checkKindRows[] = {{"regular check", false}, {"start-up check", true}};
using TaskCheckFailingProgram = TaskCheckTable<CheckKindRow>;

TEST_P(TaskCheckFailingProgram, CostsNeitherTheOtherTasksNorTheBalloon) {
    starter.failing = QStringList{QStringLiteral("/no/such/program")};
    // The failing tasks stand before and after the good one, so the test sees that the check goes
    // on after a failure and that the last failure does not spoil what was collected.
    add({TypeDaily, "", "09:00", CycleOnce, 0, 0, "первая", "/no/such/program"});
    add({TypeDaily, "", "09:00", CycleOnce, 0, 0, "вторая", "/bin/true"});
    add({TypeDaily, "", "09:00", CycleOnce, 0, 0, "", "/no/such/program"});
    const QString text = runAt({Monday, 9, 0, 0, GetParam().startup});
    // A program that fails loses its own line and not the message: "первая" stays without a
    // program line, and the third task, which has no message, adds nothing.
    EXPECT_EQ(text, QStringLiteral("первая\r\nвторая\r\nСтарт: /bin/true\r\n"));
    EXPECT_EQ(starter.started, QStringList{QStringLiteral("/bin/true")});
    ASSERT_EQ(check.failures().size(), 2u);
    // The failure keeps the number of the starter's error, so the error can be shown after the
    // check has finished.
    EXPECT_EQ(check.failures()[0].number(), errnum::FileNotFound);
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0].text, text);
    // The failures belong to one check only.
    tasks.clear();
    runAt({Monday, 9, 1});
    EXPECT_TRUE(check.failures().empty());
}
VELMORA_TABLE_ROWS(TaskCheckFailingProgram, CheckKindRow, checkKindRows);

// The catch-up after a jump: the once-only tasks of the skipped minutes fire
// once each, as in the start-up check, before the lines of the minute's own
// check; periodic tasks are not caught up; a hokku task stays silent.
struct CatchUpRow {
    // Both ends of the skipped span take part, and it ends in the minute before the check's own,
    // so that no minute is handled twice.
    const char* what;
    Moment first;  // skipped minutes, both ends included
    Moment last;
    Moment minute;  // the check's own minute
    const char* expected;
};
// The caught-up lines follow the collection and not the clock. In the row of a day less a minute,
// C falls on Monday 23:55, D on Tuesday 00:10 and B on Tuesday 14:00, yet B is first as it was
// added before them. G is missing there, since Monday 14:01 lies before the span. E is on its grid
// at 14:05, 305 minutes after 09:00, and H is due on Tuesday only.
const CatchUpRow catchUpRows[] = {
    {"ten minutes asleep, the minute's own lines after the caught-up ones",
     {Monday, 13, 56},
     {Monday, 14, 4},
     {Monday, 14, 5},
     "B 14:00\r\nG Monday 14:01\r\nСтарт: /bin/g\r\nA 14:05\r\nE every 5\r\n"},
    {"across midnight, each day's own tasks",
     {Monday, 23, 50},
     {Tuesday, 0, 14},
     {Tuesday, 0, 15},
     "C 23:55\r\nD 00:10\r\n"},
    {"a day less a minute: every time of day once, the minute's own in its check",
     {Monday, 14, 6},
     {Tuesday, 14, 4},
     {Tuesday, 14, 5},
     "B 14:00\r\nC 23:55\r\nD 00:10\r\nA 14:05\r\nE every 5\r\nH Tuesdays\r\n"},
    {"no skipped minutes", {}, {}, {Monday, 14, 0}, "B 14:00\r\nE every 5\r\n"},
};
using TaskCheckCatchUp = TaskCheckTable<CatchUpRow>;

TEST_P(TaskCheckCatchUp, OfSkippedMinutes) {
    const CatchUpRow& c = GetParam();
    add({TypeDaily, "", "14:05", CycleOnce, 0, 0, "A 14:05"});
    add({TypeDaily, "", "14:00", CycleOnce, 0, 0, "B 14:00"});
    add({TypeDaily, "", "23:55", CycleOnce, 0, 0, "C 23:55"});
    add({TypeDaily, "", "00:10", CycleOnce, 0, 0, "D 00:10"});
    add({TypeDaily, "", "09:00", CyclePeriodic, 5, 0, "E every 5"});
    // Falls into the skipped span of the first and the third row. It must give no text, no
    // reseeding and no program there.
    add({TypeDaily, "", "14:02", CycleOnce, 0, 0, " хокку", "/bin/hokku"});
    add({TypeOnDate, "17.12.2007", "14:01", CycleOnce, 0, 0, "G Monday 14:01", "/bin/g"});
    add({TypeOnWeekday, "", "13:58", CyclePeriodic, 0, 2, "H Tuesdays"});
    auto at = [](const Moment& m) {
        return DateTime::fromSeconds(m.day.seconds() + DateTime::fromTime(m.h, m.m, 0).seconds());
    };
    // Stays empty for the row without skipped minutes, which is how CheckTasks is told that there
    // is nothing to catch up.
    std::optional<MissedMinutes> skipped;
    if (c.first.day != DateTime()) skipped = MissedMinutes{at(c.first), at(c.last)};
    clock.set(at(c.minute));
    check.CheckTasks(at(c.minute), skipped);
    EXPECT_EQ(check.balloonText(), QString::fromUtf8(c.expected));
    // After a catch-up the check time must be that of its own minute, not of the last skipped one.
    EXPECT_EQ(check.checkTime(), at(c.minute).timePart());
    EXPECT_FALSE(starter.started.contains(QStringLiteral("/bin/hokku")));
    EXPECT_TRUE(random.reseeds.empty());
    EXPECT_TRUE(check.failures().empty());
}
VELMORA_TABLE_ROWS(TaskCheckCatchUp, CatchUpRow, catchUpRows);

// Snoozed reminders come back after what a catch-up fires and before the
// minute's own lines, in the start-up check before its tasks; each return
// is told to the observer, and a queue that fails costs the check nothing else.
TEST_F(TaskCheckTest, SnoozedLinesComeBackBetweenCaughtUpAndTheMinutesOwnLines) {
    // A has a program and B has none, so the list of started programs below can hold A's alone,
    // although the snoozed text has a program line too.
    add({TypeDaily, "", "14:05", CycleOnce, 0, 0, "A 14:05", "/bin/a"});
    add({TypeDaily, "", "14:00", CycleOnce, 0, 0, "B 14:00"});
    std::vector<DateTime> asked;
    bool failing = false;
    // The moment is noted before the throw, so a call that fails is still counted as asked. The
    // flag lets one callback serve the good checks and the failing one.
    check.takeSnoozed = [&](DateTime moment) {
        asked.push_back(moment);
        if (failing) throw AppError(5, QStringLiteral("database is locked"));
        return std::vector<QString>{QStringLiteral("S1\r\nСтарт: /bin/s\r\n"),
                                    QStringLiteral("S2\r\n")};
    };
    std::vector<std::pair<DateTime, QString>> returned;
    check.snoozeReturned = [&](DateTime moment, const QString& lines) {
        returned.emplace_back(moment, lines);
    };
    const DateTime at1405 = DateTime::fromParts(2007, 12, 17, 14, 5, 0);

    clock.set(at1405);
    // The span from 13:58 to 14:04 holds B at 14:00. A at 14:05 lies outside it and belongs to the
    // minute's own part, which leaves a place between the two for the snoozed lines.
    check.CheckTasks(at1405, MissedMinutes{DateTime::fromParts(2007, 12, 17, 13, 58, 0),
                                           DateTime::fromParts(2007, 12, 17, 14, 4, 0)});
    EXPECT_EQ(
        check.balloonText(),
        QStringLiteral("B 14:00\r\nS1\r\nСтарт: /bin/s\r\nS2\r\nA 14:05\r\nСтарт: /bin/a\r\n"));
    // The queue is asked once for the whole check, with the moment of the check, and not once for
    // each skipped minute.
    EXPECT_EQ(asked, std::vector<DateTime>{at1405});
    // A snoozed reminder's program line starts nothing.
    EXPECT_EQ(starter.started, QStringList{QStringLiteral("/bin/a")});
    ASSERT_EQ(returned.size(), 2u);
    EXPECT_EQ(returned[0], std::make_pair(at1405, QStringLiteral("S1\r\nСтарт: /bin/s\r\n")));
    EXPECT_EQ(returned[1].second, QStringLiteral("S2\r\n"));
    // The journal has them between the caught-up firing and the minute's own.
    std::vector<std::pair<FiringOrigin, QString>> journal;
    // The journal keeps the lines without the last break. A's program line is left out of them
    // too, while a snoozed text keeps its own, as it is plain text by then.
    for (const JournalEntry& e : check.journalEntries()) journal.emplace_back(e.origin, e.lines);
    EXPECT_EQ(journal, (std::vector<std::pair<FiringOrigin, QString>>{
                           {FiringOrigin::CatchUp, QStringLiteral("B 14:00")},
                           {FiringOrigin::Snoozed, QStringLiteral("S1\r\nСтарт: /bin/s")},
                           {FiringOrigin::Snoozed, QStringLiteral("S2")},
                           {FiringOrigin::Minute, QStringLiteral("A 14:05")}}));

    returned.clear();
    // At start-up nothing is caught up, so the snoozed lines come first. A and B follow in
    // collection order, both at or before 14:06, and fire again although they fired in the check
    // above.
    EXPECT_EQ(
        runAt({Monday, 14, 6, 20, true}),
        QStringLiteral("S1\r\nСтарт: /bin/s\r\nS2\r\nA 14:05\r\nСтарт: /bin/a\r\nB 14:00\r\n"));
    // The start-up moment reaches the queue with its seconds and is not cut to the minute.
    EXPECT_EQ(asked.back(), DateTime::fromParts(2007, 12, 17, 14, 6, 20));
    EXPECT_EQ(returned.size(), 2u);

    failing = true;
    returned.clear();
    // The snoozed lines are missing and A still fires with its program. B is silent, as a
    // once-only task at 14:00 is not due in the minute check of 14:05.
    EXPECT_EQ(runAt({Monday, 14, 5}), QStringLiteral("A 14:05\r\nСтарт: /bin/a\r\n"));
    ASSERT_EQ(check.failures().size(), 1u);
    // The error thrown by the queue is kept among the failures with its own number, beside those
    // of programs that did not start.
    EXPECT_EQ(check.failures()[0].number(), 5);
    EXPECT_TRUE(returned.empty());
}

// One journal entry for each task that fired and did something, with the
// check it came from and what became of its program.
struct JournalRow {
    const char* what;
    TaskSpec task;
    Moment at;
    // Needed apart from the moment, because a catch-up is a minute check with a span and a Moment
    // cannot express that.
    bool skipped;                       // 08:00 to 08:59 skipped before the check
    std::optional<JournalEntry> entry;  // moment and task ID filled in the test
};
// Builds the wanted entry from what a row cares about. Fields not named here keep the defaults of
// JournalEntry, so the comparison also fails if the check fills one that it should have left
// alone.
std::optional<JournalEntry> expect(const char* lines, FiringOrigin origin,
                                   const char* commandLine = "",
                                   ProgramResult result = ProgramResult::None,
                                   std::int64_t pid = 0) {
    JournalEntry e;
    e.lines = QString::fromUtf8(lines);
    e.origin = origin;
    e.commandLine = QString::fromUtf8(commandLine);
    e.result = result;
    e.pid = pid;
    return std::optional<JournalEntry>(e);
}
// The recording starter gives its first program the process number 1001. A held program keeps its
// command line and the result Held with no process number, and its entry has the message alone,
// without the notice that the balloon adds.
const JournalRow journalRows[] = {
    {"a message",
     {TypeDaily, "", "09:00", CycleOnce, 0, 0, "Обед"},
     {Monday, 9, 0},
     false,
     expect("Обед", FiringOrigin::Minute)},
    {"a hokku: its three lines",
     {TypeDaily, "", "09:00", CycleOnce, 0, 0, "хокку"},
     {Monday, 9, 0},
     false,
     expect("Поднял травинку солдат\r\nПоднял травинку солдат\r\nСправедливости нет.",
            FiringOrigin::Minute)},
    {"a started program",
     {TypeDaily, "", "09:00", CycleOnce, 0, 0, "Копия", "backup --all"},
     {Monday, 9, 0},
     false,
     expect("Копия", FiringOrigin::Minute, "backup --all", ProgramResult::Started, 1001)},
    {"a program alone",
     {TypeDaily, "", "09:00", CycleOnce, 0, 0, "", "backup"},
     {Monday, 9, 0},
     false,
     expect("", FiringOrigin::Minute, "backup", ProgramResult::Started, 1001)},
    {"a held program from the server, not started",
     {TypeDaily, "", "09:00", CycleOnce, 0, 0, "Копия", "", "backup --all"},
     {Monday, 9, 0},
     false,
     expect("Копия", FiringOrigin::Minute, "backup --all", ProgramResult::Held)},
    {"the start-up check",
     {TypeDaily, "", "08:00", CycleOnce, 0, 0, "Утро"},
     {Monday, 9, 5, 40, true},
     false,
     expect("Утро", FiringOrigin::Startup)},
    {"a catch-up",
     {TypeDaily, "", "08:30", CycleOnce, 0, 0, "Пропущено"},
     {Monday, 9, 0},
     true,
     expect("Пропущено", FiringOrigin::CatchUp)},
    {"a task with nothing to say",
     {TypeDaily, "", "09:00", CycleOnce, 0, 0, ""},
     {Monday, 9, 0},
     false,
     std::nullopt},
    {"a hokku at start-up says nothing",
     {TypeDaily, "", "08:00", CycleOnce, 0, 0, "хокку"},
     {Monday, 9, 5, 40, true},
     false,
     std::nullopt},
    {"a task not due",
     {TypeDaily, "", "10:00", CycleOnce, 0, 0, "Позже"},
     {Monday, 9, 0},
     false,
     std::nullopt},
};
using TaskCheckJournalEntries = TaskCheckTable<JournalRow>;

TEST_P(TaskCheckJournalEntries, OfEachKindOfFiring) {
    const JournalRow& c = GetParam();
    // The ID is set after the task has been added, through the returned reference. It differs from
    // zero so that an entry that forgot the task would not compare equal.
    add(c.task).ID = 7;
    const DateTime moment = DateTime::fromSeconds(
        c.at.day.seconds() + DateTime::fromTime(c.at.h, c.at.m, c.at.s).seconds());
    clock.set(moment);
    if (c.at.startup)
        check.StartupCheck(moment);
    else if (c.skipped)
        check.CheckTasks(moment, MissedMinutes{DateTime::fromParts(2007, 12, 17, 8, 0, 0),
                                               DateTime::fromParts(2007, 12, 17, 8, 59, 0)});
    else
        check.CheckTasks(moment);
    std::vector<JournalEntry> want;
    if (c.entry) {
        want.push_back(*c.entry);
        // The wanted moment is that of the check, for a catch-up too: the task of 08:30 caught up
        // at 09:00 is journalled at 09:00.
        want.back().moment = moment;
        want.back().taskId = 7;
    }
    // The whole list is compared, so a second entry for one firing fails as a missing one does.
    EXPECT_EQ(check.journalEntries(), want);
}
VELMORA_TABLE_ROWS(TaskCheckJournalEntries, JournalRow, journalRows);

// A snoozed reminder's return is noted with the moment of its check.
TEST_F(TaskCheckTest, SnoozedReturnIsJournalledWithTheMomentOfItsCheck) {
    const DateTime at9 = DateTime::fromParts(2007, 12, 17, 9, 0, 0);
    clock.set(at9);
    // Sets the moment that the note below takes over. The list of tasks is empty, so the check
    // makes no entry of its own and the return is the first.
    check.CheckTasks(at9);
    check.noteSnoozedReturn(12, QStringLiteral("Обед"));
    ASSERT_EQ(check.journalEntries().size(), 1u);
    EXPECT_EQ(check.journalEntries()[0].origin, FiringOrigin::Snoozed);
    EXPECT_EQ(check.journalEntries()[0].moment, at9);
    EXPECT_EQ(check.journalEntries()[0].taskId, 12);
}

// A refused command line and a missing program: the entry keeps the number
// and the text of the error box, the message still fires.
DateTime on(DateTime day, int h, int m) {
    return DateTime::fromSeconds(day.seconds() + DateTime::fromTime(h, m, 0).seconds());
}

// A skipped firing does not happen and the one after it does; a paused task
// fires in no check at all; after a resume, what fell in the pause is not
// made up by a start-up check or a catch-up. The next run agrees.
TaskOptions skipping(DateTime firing) {
    // Names one firing by its exact moment and not a day: with 09:15 skipped, a task of every 15
    // minutes still fires at 09:00 and 09:30.
    TaskOptions o;
    o.skippedFiring = firing;
    return o;
}
TaskOptions pausedOptions() {
    TaskOptions o;
    o.paused = true;
    return o;
}
TaskOptions resumedAtNoon() {
    // The moment is a lower limit for what may be made up later: a firing before Monday 12:00 is
    // treated as lying in the pause.
    TaskOptions o;
    o.resumed = on(Monday, 12, 0);
    return o;
}
struct SkipRow {
    const char* what;
    TaskSpec task;
    TaskOptions options;
    std::vector<Moment> checks;
    // One part for each check with a bar between them, so a silent check is an empty part:
    // "|x\r\n" is silence and then a firing, and "||" is three silent checks.
    const char* expected;          // the texts of the checks, joined
    std::optional<DateTime> next;  // from Monday 08:00
};
// The table below copies these two while it is set up. Objects of one file are set up in the order
// they are written, so they have to stay above it.
const TaskSpec once{TypeDaily, "", "09:00", CycleOnce, 0, 0, "x"};
const TaskSpec every15{TypeDaily, "", "09:00", CyclePeriodic, 15, 0, "x"};
// In the last row the once-only task would fire in the start-up check at 13:00, because 09:00 has
// passed. It stays silent since 09:00 lies before the resume at 12:00. The next firing is still
// Monday 09:00, as it is asked for from 08:00 and the resume does not limit it.
const SkipRow skipRows[] = {
    {"once-only, skipped Monday: fires Tuesday",
     once,
     skipping(on(Monday, 9, 0)),
     {{Monday, 9, 0}, {Tuesday, 9, 0}},
     "|x\r\n",
     on(Tuesday, 9, 0)},
    {"skipped, and the start-up check after it does not make it up",
     once,
     skipping(on(Monday, 9, 0)),
     {{Monday, 10, 0, 12, true}},
     "",
     on(Tuesday, 9, 0)},
    {"every 15 minutes, 09:15 skipped",
     every15,
     skipping(on(Monday, 9, 15)),
     {{Monday, 9, 0}, {Monday, 9, 15}, {Monday, 9, 30}},
     "x\r\n||x\r\n",
     on(Monday, 9, 0)},
    {"paused: no minute check, no start-up check",
     every15,
     pausedOptions(),
     {{Monday, 9, 0}, {Monday, 9, 15}, {Monday, 10, 0, 5, true}},
     "||",
     std::nullopt},
    {"paused once-only: no minute check, no start-up check",
     once,
     pausedOptions(),
     {{Monday, 9, 0}, {Monday, 10, 0, 5, true}},
     "|",
     std::nullopt},
    {"resumed at noon: the start-up check leaves the morning alone",
     once,
     resumedAtNoon(),
     {{Monday, 13, 0, 0, true}, {Tuesday, 9, 0}},
     "|x\r\n",
     on(Monday, 9, 0)},
};
using TaskCheckSkippedAndPaused = TaskCheckTable<SkipRow>;

TEST_P(TaskCheckSkippedAndPaused, Firings) {
    const SkipRow& c = GetParam();
    add(c.task).OPTIONS(c.options);
    QStringList texts;
    for (const Moment& m : c.checks) texts << runAt(m);
    EXPECT_EQ(texts.join(QLatin1Char('|')), QString::fromUtf8(c.expected));
    // The display of the next run has a calculation of its own, and this ties it to the checks. A
    // paused task has no next firing, and a skipped one is passed over: Monday 09:00 skipped gives
    // Tuesday 09:00.
    const auto next = nextFiring(*tasks[0], on(Monday, 8, 0));
    EXPECT_EQ(next ? std::optional<DateTime>(next->at) : std::nullopt, c.next);
}
VELMORA_TABLE_ROWS(TaskCheckSkippedAndPaused, SkipRow, skipRows);

// A catch-up after the resume fires only what lies after it.
TEST_F(TaskCheckTest, CatchUpAfterAResumeFiresOnlyWhatLiesAfterIt) {
    // 11:00 lies inside the skipped span but before the resume at noon, so it is the resume and
    // not the span that keeps this task silent.
    add({TypeDaily, "", "11:00", CycleOnce, 0, 0, "before"}).OPTIONS(resumedAtNoon());
    add({TypeDaily, "", "12:10", CycleOnce, 0, 0, "after"}).OPTIONS(resumedAtNoon());
    // A once-only task still paused is not caught up at all.
    add({TypeDaily, "", "12:20", CycleOnce, 0, 0, "paused"}).OPTIONS(pausedOptions());
    clock.set(on(Monday, 12, 30));
    // The span runs from 10:00 to 12:29 and so holds the times of the three tasks. The check's own
    // minute, 12:30, has none, which means that the text can come from the catch-up alone.
    check.CheckTasks(on(Monday, 12, 30), MissedMinutes{on(Monday, 10, 0), on(Monday, 12, 29)});
    EXPECT_EQ(check.balloonText(), QStringLiteral("after\r\n"));
}

// N minutes before each firing a warning line, which starts nothing and is
// journalled as a warning; none for a paused task or a skipped firing.
TaskOptions ahead(std::int16_t n, bool paused = false,
                  std::optional<DateTime> skipped = std::nullopt) {
    // The options share one object, so a row can ask for a warning and also pause the task or skip
    // a firing, to show that these two win over the warning.
    TaskOptions o;
    o.aheadMinutes = n;
    o.paused = paused;
    o.skippedFiring = skipped;
    return o;
}
struct WarningRow {
    const char* what;
    TaskSpec task;
    TaskOptions options;
    std::vector<Moment> checks;
    const char* expected;
};
// A warning belongs to the single minute that lies the given distance before the firing: 10:00
// less 60 is 09:00, with nothing at 08:59 or 09:01. For every 30 minutes it comes at 08:55 and
// 09:25, while at 09:30 the message itself comes without the prefix. At start-up the seconds do
// not count: 08:57:40 is taken as 08:57, three minutes before 09:00.
const WarningRow warningRows[] = {
    {"once-only on a date, with a program",
     {TypeOnDate, "17.12.2007", "10:00", CycleOnce, 0, 0, "Совещание", "/bin/meet"},
     ahead(60),
     {{Monday, 8, 59}, {Monday, 9, 0}, {Monday, 9, 1}},
     "|Через 60 мин.: Совещание\r\nЧерез 60 мин. запустится: /bin/meet\r\n|"},
    {"daily once-only",
     {TypeDaily, "", "09:00", CycleOnce, 0, 0, "Зарядка"},
     ahead(10),
     {{Monday, 8, 50}, {Tuesday, 8, 50}, {Tuesday, 8, 51}},
     "Через 10 мин.: Зарядка\r\n|Через 10 мин.: Зарядка\r\n|"},
    {"every 30 minutes: a warning before each",
     {TypeDaily, "", "09:00", CyclePeriodic, 30, 0, "Размяться"},
     ahead(5),
     {{Monday, 8, 55}, {Monday, 9, 25}, {Monday, 9, 26}, {Monday, 9, 30}},
     "Через 5 мин.: Размяться\r\n|Через 5 мин.: Размяться\r\n||Размяться\r\n"},
    {"a start-up check warns of its minute's firing ahead",
     {TypeDaily, "", "09:00", CycleOnce, 0, 0, "x"},
     ahead(3),
     {{Monday, 8, 57, 40, true}},
     "Через 3 мин.: x\r\n"},
    {"paused: no warning",
     {TypeDaily, "", "09:00", CycleOnce, 0, 0, "x"},
     ahead(10, true),
     {{Monday, 8, 50}},
     ""},
    {"skipped firing: no warning, the next one warns",
     {TypeDaily, "", "09:00", CycleOnce, 0, 0, "x"},
     ahead(10, false, on(Monday, 9, 0)),
     {{Monday, 8, 50}, {Tuesday, 8, 50}},
     "|Через 10 мин.: x\r\n"},
};
using TaskCheckWarningsAhead = TaskCheckTable<WarningRow>;

TEST_P(TaskCheckWarningsAhead, OfEachFiring) {
    const WarningRow& c = GetParam();
    add(c.task).OPTIONS(c.options);
    QStringList texts;
    bool journalled = false;
    for (const Moment& m : c.checks) {
        texts << runAt(m);
        // Looked at after each check of the row and gathered in one flag, as the warning may come
        // in any of them.
        for (const JournalEntry& e : check.journalEntries())
            if (e.origin == FiringOrigin::Warning) journalled = true;
    }
    EXPECT_EQ(texts.join(QLatin1Char('|')), QString::fromUtf8(c.expected));
    // The one row with a program ends at 09:01, well before its task at 10:00, so a start here
    // could come from the warning alone.
    EXPECT_TRUE(starter.started.isEmpty());
    EXPECT_EQ(journalled, QString::fromUtf8(c.expected).contains(QStringLiteral("Через")));
}
VELMORA_TABLE_ROWS(TaskCheckWarningsAhead, WarningRow, warningRows);

// The check keeps each task's next firing for its warning from one minute to
// the next: every change of the task between two checks, and a clock that
// goes back, warns by the task as it is now.
struct ChangeRow {
    const char* what;
    TaskSpec task;
    // Runs on the very object that the check already knows, after the 08:00 check has had the
    // chance to keep its next firing. A new task in its place would not show whether a kept firing
    // is given up.
    std::function<void(clsTask&)> change;  // after the check of 08:00
    std::vector<Moment> checks;
    const char* expected;
};
// In the first row the 08:00 check sees a firing at 09:00, to be warned of at 08:50. The change to
// 09:30 must silence 08:50 and warn at 09:20. In the row of the clock going back, Tuesday finds
// the date passed and no firing left, and that answer must not be kept for Monday.
const ChangeRow changeRows[] = {
    {"the time moved later",
     {TypeDaily, "", "09:00", CycleOnce, 0, 0, "x"},
     [](clsTask& t) { t.TIME_(QStringLiteral("09:30")); },
     {{Monday, 8, 50}, {Monday, 9, 20}},
     "|Через 10 мин.: x\r\n"},
    {"the time moved earlier",
     {TypeDaily, "", "11:00", CycleOnce, 0, 0, "x"},
     [](clsTask& t) { t.TIME_(QStringLiteral("08:40")); },
     {{Monday, 8, 30}},
     "Через 10 мин.: x\r\n"},
    {"another date",
     {TypeOnDate, "18.12.2007", "09:00", CycleOnce, 0, 0, "x"},
     [](clsTask& t) { t.DATE_(QStringLiteral("17.12.2007")); },
     {{Monday, 8, 50}},
     "Через 10 мин.: x\r\n"},
    {"another weekday",
     {TypeOnWeekday, "", "09:00", CycleOnce, 0, 2, "x"},
     [](clsTask& t) { t.WDAY_(1); },
     {{Monday, 8, 50}},
     "Через 10 мин.: x\r\n"},
    {"another type",
     {TypeOnDate, "20.12.2007", "09:00", CycleOnce, 0, 0, "x"},
     [](clsTask& t) { t.TYPE_(TypeDaily); },
     {{Monday, 8, 50}},
     "Через 10 мин.: x\r\n"},
    {"every 20 minutes instead of once",
     {TypeDaily, "", "07:50", CycleOnce, 0, 0, "x"},
     [](clsTask& t) {
         // With the time at 07:50 the new grid is 07:50, 08:10, 08:30, so the warning for 08:30
         // falls at 08:20. As a once-only task it would have had no more firings that day.
         t.CYCL_(CyclePeriodic);
         t.FREQ_(20);
     },
     {{Monday, 8, 20}},
     "Через 10 мин.: x\r\n"},
    {"paused by its options",
     {TypeDaily, "", "09:00", CycleOnce, 0, 0, "x"},
     [](clsTask& t) {
         // The options are copied, changed and set back whole, so the warning of 10 minutes stays
         // on and the silence at 08:50 comes from the pause.
         TaskOptions o = t.OPTIONS();
         o.paused = true;
         t.OPTIONS(o);
     },
     {{Monday, 8, 50}},
     ""},
    {"a warning asked for later",
     {TypeDaily, "", "09:00", CycleOnce, 0, 0, "x"},
     [](clsTask& t) {
         TaskOptions o = t.OPTIONS();
         // The warning moves from 08:50 to 08:30. The second check of the row sees that the old
         // minute no longer warns.
         o.aheadMinutes = 30;
         t.OPTIONS(o);
     },
     {{Monday, 8, 30}, {Monday, 8, 50}},
     "Через 30 мин.: x\r\n|"},
    {"a rule given",
     {TypeFromDate, "01.12.2007", "09:00", CycleOnce, 0, 0, "x"},
     [](clsTask& t) { t.setRule(QStringLiteral("FREQ=WEEKLY;BYDAY=TU"), QString()); },
     {{Monday, 8, 50}, {Tuesday, 8, 50}},
     "|Через 10 мин.: x\r\n"},
    {"the clock went back a day",
     {TypeOnDate, "17.12.2007", "09:00", CycleOnce, 0, 0, "x"},
     [](clsTask&) {},
     {{Tuesday, 8, 50}, {Monday, 8, 50}},
     "|Через 10 мин.: x\r\n"},
};
using TaskCheckWarningsFollow = TaskCheckTable<ChangeRow>;

TEST_P(TaskCheckWarningsFollow, EveryChangeOfTheirTask) {
    const ChangeRow& c = GetParam();
    clsTask& task = add(c.task);
    task.OPTIONS(ahead(10));
    // Lets the check look at the task before the change. No row may warn or fire at 08:00, or the
    // silence expected here would fail.
    EXPECT_EQ(runAt({Monday, 8, 0}), QString());
    c.change(task);
    QStringList texts;
    for (const Moment& m : c.checks) texts << runAt(m);
    EXPECT_EQ(texts.join(QLatin1Char('|')), QString::fromUtf8(c.expected));
}
VELMORA_TABLE_ROWS(TaskCheckWarningsFollow, ChangeRow, changeRows);

// Uses the real starter instead of the fixture's recording one, because the error numbers and
// texts come from it.
TEST(TaskCheckJournalTest, ProgramsThatDoNotStartKeepTheErrorOfTheBox) {
    ManualClock clock(DateTime::fromParts(2007, 12, 17, 12, 0, 0));
    PosixProgramStarter starter;
    ScriptedRandom random;
    std::vector<std::shared_ptr<clsTask>> tasks;
    // The first line needs a shell for its pipe and is refused before a program is looked for. The
    // second is a plain path where there is no program, so it gets as far as the start and fails
    // there.
    for (const char* runa : {"ls | wc -l", "/nonexistent/velmora-nothing"}) {
        auto t = std::make_shared<clsTask>(clock);
        t->TYPE_(TypeDaily);
        t->TIME_(QStringLiteral("12:00"));
        t->CYCL_(CycleOnce);
        t->TEXT_(QStringLiteral("Счёт"));
        t->RUNA_(QString::fromUtf8(runa));
        tasks.push_back(t);
    }
    TaskListSource source(tasks);
    TaskCheck check(source, clock, starter, random);
    check.CheckTasks(clock.now());
    // Both messages are shown, and neither has a line for its program.
    EXPECT_EQ(check.balloonText(), QStringLiteral("Счёт\r\nСчёт\r\n"));
    const std::vector<JournalEntry>& got = check.journalEntries();
    ASSERT_EQ(got.size(), 2u);
    ASSERT_EQ(check.failures().size(), 2u);
    // The result and the number at one index belong to the command line at the same index above,
    // so the three lists have to keep one order.
    const ProgramResult results[] = {ProgramResult::Refused, ProgramResult::Failed};
    const std::int32_t numbers[] = {93, 53};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].lines, QStringLiteral("Счёт"));
        EXPECT_EQ(got[i].commandLine, tasks[i]->RUNA_());
        EXPECT_EQ(got[i].result, results[i]);
        EXPECT_EQ(got[i].errorNumber, numbers[i]);
        // Entry and failure must tell of the same error in the same order, so that the journal
        // agrees with the box the user saw.
        EXPECT_EQ(got[i].errorNumber, check.failures()[i].number());
        EXPECT_EQ(got[i].errorText, check.failures()[i].description());
        EXPECT_EQ(got[i].pid, 0);
    }
}

// Program lines that once ended the tray program through wordexp, and one
// that set a variable in it, each fired with the real starter by the minute
// check and by the start-up check: the check goes on, the journal and the
// error box have the refusal, and the next task of the minute starts its
// program.
struct HostileRun {
    // Becomes part of the test's name without passing through rowName, so it may hold letters,
    // digits and underscores only.
    const char* name;
    const char* line;
    bool startup;
};

class TaskCheckHostileLineTest : public ::testing::TestWithParam<HostileRun> {
  protected:
    // Runs once before the first test of the suite. The wait for the started program handles Qt
    // events, which needs an application object. It refers to argc and argv for as long as it
    // lives, so they are static as well.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "taskcheck_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
};

TEST_P(TaskCheckHostileLineTest, TheCheckGoesOnAndTheNextProgramStarts) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ::unsetenv("VELMORA_Y");
    // The second task's program creates this file, which is the proof that it really ran. The
    // folder is new for each test, so a file from an earlier run cannot stand in for it.
    const QString marker = dir.filePath(QStringLiteral("next"));
    ManualClock clock(DateTime::fromParts(2007, 12, 17, 12, 0, 0));
    PosixProgramStarter starter;
    ScriptedRandom random;
    std::vector<std::shared_ptr<clsTask>> tasks;
    // The refused line has to come first: the marker then shows that the check got past it to the
    // next task.
    for (const QString& runa :
         {QString::fromUtf8(GetParam().line), QStringLiteral("touch ") + marker}) {
        auto t = std::make_shared<clsTask>(clock);
        t->TYPE_(TypeDaily);
        t->TIME_(QStringLiteral("12:00"));
        t->CYCL_(CycleOnce);
        t->TEXT_(QStringLiteral("Задача"));
        t->RUNA_(runa);
        tasks.push_back(t);
    }
    TaskListSource source(tasks);
    TaskCheck check(source, clock, starter, random);
    if (GetParam().startup)
        check.StartupCheck(clock.now());
    else
        check.CheckTasks(clock.now());

    // One failure and not two: the second task's program must have started without an error.
    ASSERT_EQ(check.failures().size(), 1u);
    EXPECT_EQ(check.failures()[0].number(), errnum::RefusedCommandLine);
    const std::vector<JournalEntry>& got = check.journalEntries();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].result, ProgramResult::Refused);
    EXPECT_EQ(got[0].errorNumber, errnum::RefusedCommandLine);
    EXPECT_GT(got[1].pid, 0);
    // The last of the lines would set this variable if it were expanded inside this process. It
    // was cleared at the start of the test, so a value here could come from this check alone.
    EXPECT_EQ(std::getenv("VELMORA_Y"), nullptr);
    // The start does not wait for the program to end, so the file may appear later. The wait uses
    // the real steady clock, since the manual one does not move by itself, and gives up after ten
    // seconds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!QFile::exists(marker) && std::chrono::steady_clock::now() < until) {
        // Handles waiting events for at most 10 ms in each round, and the short sleep after it
        // keeps the loop from using the processor without a break.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    EXPECT_TRUE(QFile::exists(marker)) << "the next task's program did not run";
}

std::vector<HostileRun> hostileRuns() {
    // The pairs hold pointers to string literals, which live as long as the program, so the runs
    // may keep them after this local array is gone.
    const std::pair<const char*, const char*> lines[] = {
        {"length_with_a_word", "echo ${#x-}"},
        {"arithmetic_in_a_quoted_default", "echo ${x:-'$(())'}"},
        {"old_arithmetic_in_a_quoted_default", "echo ${x:-'$[]'}"},
        {"error_if_unset_in_a_quoted_default", "echo ${x:-'${X?}'}"},
        {"assignment_in_a_quoted_default", "true ${x:-'${VELMORA_Y=injected}'}"},
    };
    std::vector<HostileRun> runs;
    for (const auto& [name, line] : lines) {
        // Each line is used twice, once for each kind of check, so the five lines give ten tests.
        runs.push_back({name, line, false});
        runs.push_back({name, line, true});
    }
    return runs;
}

INSTANTIATE_TEST_SUITE_P(Lines, TaskCheckHostileLineTest, ::testing::ValuesIn(hostileRuns()),
                         [](const ::testing::TestParamInfo<HostileRun>& info) {
                             // Starts with a std::string because two plain character pointers
                             // cannot be added. The ending keeps the two runs of one line apart,
                             // as in "length_with_a_word_at_startup".
                             return std::string(info.param.name) +
                                    (info.param.startup ? "_at_startup" : "_by_the_minute_check");
                         });

TEST(TaskCheckCollectionTest, CheckTasksWalksTheCollectionNewestFirst) {
    TempDatabase db;
    // The older task has the lower ID and is inserted first, so an order by insertion would give
    // the opposite of the expected text.
    db.exec(QStringLiteral(
        "INSERT INTO TBL_TASKS (ID, TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) "
        "VALUES (1, 2, '', '12:00', 1, 0, 0, 'старая', ''), "
        "(2, 2, '', '12:00', 1, 0, 0, 'новая', '');"));
    ManualClock clock(DateTime::fromParts(2007, 12, 17, 12, 0, 0));
    ScriptedMessageBoxes boxes;
    RecordingProgramStarter starter;
    ScriptedRandom random;
    clsTasks collection(db.directory(), clock, boxes);
    // Has to come before the check, which reads the tasks from the loaded collection through its
    // source.
    collection.Load();
    CollectionSource source(collection);
    TaskCheck check(source, clock, starter, random);
    QStringList balloons;
    check.displayBalloon = [&](const QString&, const QString& text, std::int32_t) {
        balloons.push_back(text);
    };
    check.CheckTasks(clock.now());
    // One balloon holds both lines, with ID 2 before ID 1. The source keeps the order of the
    // collection and does not sort by itself, as the two tasks share the time 12:00.
    EXPECT_EQ(balloons, QStringList{QStringLiteral("новая\r\nстарая\r\n")});
}

}  // namespace
}  // namespace velmora
