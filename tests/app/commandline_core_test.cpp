// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/runcommand.h"

#include "app/singleinstance.h"
#include "app/taskrequests.h"
#include "fakes.h"
#include "platform/apperror.h"
#include "tasks/clstask.h"
#include "tasks/clstasks.h"
#include "tasks/journalstore.h"
#include "tasks/journaltexts.h"
#include "tasks/nextrun.h"
#include "tasks/optionsstore.h"
#include "tasks/snoozestore.h"
#include "tasks/taskstore.h"
#include "tasks/untildone.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <utility>

namespace velmora {
namespace {

// The result with all it prints on the standard output as out.
CommandLineResult printed(CommandLineResult r) {
    // Some output arrives as UTF-8 bytes in outUtf8 and some as text in out. Joining them, bytes
    // first, lets the tests compare one string; clearing outUtf8 keeps the text from being held
    // twice.
    r.out.prepend(QString::fromStdString(r.outUtf8));
    r.outUtf8.clear();
    return r;
}

using namespace std::chrono_literals;
using testing::ManualClock;
using testing::ScriptedMessageBoxes;
using testing::TempDatabase;

// Splits at spaces alone and knows no quoting, so an argument that contains a space has to be
// given as a list instead. An empty line becomes an empty list, which is how a start without
// arguments is written here.
QStringList words(const char* line) {
    return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The values are pasted in as SQL, so a row can use expressions such as char(9) for a tab. The
// closing semicolon lets several rows be joined into one exec. Rows made this way skip the checks
// of --add and can hold what it would refuse or write differently, such as the time '7:30' or the
// date 'никогда'.
QString insertRow(const char* values) {
    return QStringLiteral(
               "INSERT INTO TBL_TASKS (ID, TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, "
               "TEXT_, RUNA_) VALUES (") +
           QString::fromUtf8(values) + QStringLiteral(");");
}

// No program runs for the folder.
class NoProgram final : public RunningProgram {
  public:
    // False sends adds and removes to the task file directly, and lets --list and --next count
    // from the clock without asking anyone.
    bool running() override { return false; }
    InstanceReply ask(const QByteArray&, int) override { return {}; }
};

// A running program whose collection answers in this process, as the real
// one does behind its socket (with the first minute its gate would tell, if
// given); or, with no collection, one that answers with the outcome given.
class InProcessProgram final : public RunningProgram {
  public:
    // Without a first-minute function. A null collection makes a program that is running but
    // cannot be reached, by default with the outcome NotDelivered.
    explicit InProcessProgram(clsTasks* tasks,
                              InstanceReply::Outcome silence = InstanceReply::Outcome::NotDelivered)
        : InProcessProgram(tasks, {}, silence) {}
    // With a null collection requests_ stays empty and silence_ is the outcome of every ask.
    // Otherwise TaskRequests works on the caller's collection, which must outlive this object, and
    // the change callback captures this, so the object must not move.
    InProcessProgram(clsTasks* tasks, std::function<DateTime()> firstMinute,
                     InstanceReply::Outcome silence = InstanceReply::Outcome::NotDelivered)
        : requests_(tasks ? std::make_unique<TaskRequests>(
                                *tasks, [this] { ++changes; }, std::move(firstMinute))
                          : nullptr),
          silence_(silence) {}
    bool running() override { return true; }
    InstanceReply ask(const QByteArray& request, int timeoutMs) override {
        // Both lists grow together before anything is answered, so the same index in sent and
        // timeouts belongs to the same request, and unanswered requests are recorded too.
        sent.push_back(request);
        timeouts.push_back(timeoutMs);
        if (!requests_) return {silence_, why};
        return {InstanceReply::Outcome::Answered, requests_->answer(request)};
    }
    std::vector<QByteArray> sent;
    std::vector<int> timeouts;
    // Goes up when TaskRequests reports a change, not per request: a refused add leaves it as it
    // was.
    int changes = 0;
    // What a silent program's reply carries (the reason it is unreachable).
    QByteArray why;

  private:
    // Empty for a program without a collection; ask() tells the two kinds apart by it.
    std::unique_ptr<TaskRequests> requests_;
    InstanceReply::Outcome silence_;
};

// Every minute number divisible by k (IDs 1 and 2: k = 2 and 3); never for other IDs.
std::optional<NextFiring> everyKMinutes(clsTask& task, DateTime from) {
    // 0 stands for an ID with no firings and has to be caught before the remainder below, which
    // would otherwise divide by zero.
    const std::int64_t k = task.ID == 1 ? 2 : task.ID == 2 ? 3 : 0;
    if (k == 0) return std::nullopt;
    // Rounds up to a whole minute, leaving a moment at second 0 where it is. From 09:05:40 the
    // first candidate is 09:06, minute number 56784066, which divides by both 2 and 3; so both
    // tasks fire at 09:06, then ID 1 at 09:08 and 09:10 and ID 2 at 09:09.
    std::int64_t minute = (from.seconds() + 59) / 60;
    while (minute % k != 0) ++minute;
    return NextFiring{DateTime::fromSeconds(minute * 60), false};
}

// GoogleTest builds a new fixture for each test, so every test starts with its own database, the
// clock at its first moment and no zone repetition. Within a test the runs share the database, and
// later steps often build on the rows of earlier ones.
class CommandLineTest : public ::testing::Test {
  protected:
    // Parses and runs as main does; Run and parse results come back as they
    // are. The next runs are everyKMinutes's, or the program's own.
    CommandLineResult run(const QStringList& arguments, RunningProgram& program,
                          bool realNextRun = false) {
        // Parsing ends either in a finished result or in a Command to carry out. The finished
        // result is returned without going through printed().
        const auto parsed = parseCommandLine(arguments);
        if (const auto* done = std::get_if<CommandLineResult>(&parsed)) return *done;
        // The zone function reads shownTwiceUntil when it is called, so a test can set the member
        // between two runs. The made-up firings of everyKMinutes keep the expected lists
        // independent of the real schedule rules; realNextRun brings those rules in.
        const CommandLineContext context{db.directory(), clock, program,
                                         realNextRun ? programNextRun() : everyKMinutes,
                                         [this] { return shownTwiceUntil; }};
        return printed(runCommand(std::get<Command>(parsed), context));
    }
    CommandLineResult run(const char* line, RunningProgram& program) {
        return run(words(line), program);
    }
    CommandLineResult run(const char* line) { return run(line, none); }
    // For tests where the schedule itself matters. The plain run() uses everyKMinutes, under which
    // a task has firings by its ID alone, whatever its type, date and time say.
    CommandLineResult runReal(const char* line, RunningProgram& program) {
        return run(words(line), program, true);
    }
    CommandLineResult runReal(const char* line) { return runReal(line, none); }

    // The condition is SQL: "1" counts the whole table, including tasks marked deleted, which
    // makes a count of 0 proof that nothing was ever inserted. "NOT DELT_" counts the live tasks.
    long long rows(const char* where) const {
        return db.queryInt(QStringLiteral("SELECT COUNT(*) FROM TBL_TASKS WHERE ") +
                           QString::fromUtf8(where));
    }

    TempDatabase db;
    ManualClock clock;  // 17.12.2007 09:05:40, a Monday
    NoProgram none;
    // What the zone's rules tell of the hour the clock shows again.
    std::optional<DateTime> shownTwiceUntil;
};

TEST_F(CommandLineTest, UsageErrorsExitTwoWithTheReason) {
    // Status 2 is for what the parser itself turns down. Its messages write "«x» - не …" with a
    // hyphen, while a refused task, status 1, writes "«x» — не …" with a dash, so the texts also
    // show which stage spoke. 40000 and 99999 are plain digits but beyond 32767, the largest
    // 16-bit value; "+5" is refused for its sign; "-3" after --history is read as an option.
    const struct {
        const char* line;
        const char* says;
    } cases[] = {
        {"--bogus", "неизвестный параметр --bogus"},
        {"-x", "неизвестный параметр -x"},
        {"--remove", "у параметра --remove нет значения"},
        {"--list=5", "параметру --list значение не нужно"},
        {"--list --next", "укажите одно действие"},
        {"--add --remove 3", "укажите одно действие"},
        {"--list 5", "лишний аргумент «5»"},
        {"--next 0", "«0» - не число запусков"},
        {"--next ten", "«ten» - не число запусков"},
        {"--next 3 4", "лишний аргумент «4»"},
        {"--history 0", "«0» - не число записей"},
        {"--history -3", "неизвестный параметр"},
        {"--history --list", "укажите одно действие"},
        {"--remove x", "«x» - не номер задачи"},
        {"--remove 40000", "«40000» - не номер задачи"},
        {"--remove +5", "«+5» - не номер задачи"},
        {"--date 12.05.2008", "параметр --date нужен только вместе с --add"},
        {"--list --daily", "параметр --daily нужен только вместе с --add"},
        {"--list --dry-run", "--dry-run нужен только вместе с --quick"},
        {"--quick", "у параметра --quick нет значения"},
        {"--add", "ровно один тип"},
        {"--add --daily --from-date", "ровно один тип"},
        {"--add --daily --date 12.05.2008",
         "--date нужен только с --on-date, --from-date или --rule"},
        // A rule libical cannot read, in its words or ours.
        {"--add --rule FREQ=SOMETIMES",
         "правило повторения «FREQ=SOMETIMES» не читается: MALFORMEDDATA: An input string"},
        {"--add --rule FREQ=HOURLY", "«FREQ=HOURLY» не читается: правило повторяет чаще"},
        {"--add --rule FREQ=DAILY --daily", "ровно один тип"},
        {"--list --rule FREQ=DAILY", "параметр --rule нужен только вместе с --add"},
        {"--add --daily --except 01.01.2008", "--except нужен только с --rule"},
        {"--add --rule FREQ=DAILY --except 01.01.2008,31.02.2008",
         "«31.02.2008» - не дата исключения"},
        {"--add --rule FREQ=DAILY --except 10:00", "«10:00» - не дата исключения"},
        {"--add --on-date --weekday 1", "--weekday нужен только с --on-weekday"},
        {"--add --on-weekday --weekday 8", "«8» - не день недели"},
        {"--add --on-weekday --weekday Funday", "«Funday» - не день недели"},
        {"--add --daily --every often", "«often» - не число минут"},
        {"--add --daily --every 99999", "«99999» - не число минут"},
        {"--add --daily --time 10:00 --time 11:00", "параметр --time указан больше одного раза"},
        {"lonely", "лишний аргумент «lonely»"},
        {"--agenda 0", "«0» - не число дней (от 1 до 366)"},
        {"--agenda 367", "«367» - не число дней"},
        {"--agenda week", "«week» - не число дней"},
        {"--next --json", "параметр --json нужен только вместе с --agenda"},
        {"--agenda --next", "укажите одно действие"},
        {"--quick-window 3", "лишний аргумент «3»"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const CommandLineResult r = run(c.line);
        EXPECT_EQ(r.exitCode, 2);
        // The reason belongs on the error output only, so a script reading standard output gets
        // nothing it could take for data.
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("velmora: ")));
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("velmora --help")));
    }
    // Many of the lines above contain --add; none of them may have left a row, not even one marked
    // deleted.
    EXPECT_EQ(rows("1"), 0);
}

TEST_F(CommandLineTest, HelpVersionAndTheTrayProgram) {
    // The third line pairs --help with an action: help wins, and the pair is not reported as two
    // actions.
    for (const char* line : {"--help", "-h", "--help --list"}) {
        SCOPED_TRACE(line);
        const CommandLineResult r = run(line);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("Использование: velmora")));
        for (const char* option :
             {"--list", "--next", "--history", "--add", "--remove", "--on-date", "--on-weekday",
              "--daily", "--from-date", "--date", "--time", "--weekday", "--every", "--message",
              "--run", "--sound", "--quick", "--dry-run"})
            EXPECT_TRUE(r.out.contains(QString::fromLatin1(option))) << option;
        // The path is that of this test's temporary database, so the help has to name the file of
        // the folder in use and not a fixed text.
        EXPECT_TRUE(r.out.contains(db.path())) << "the help names the task file";
    }
    const CommandLineResult v = run("--version");
    EXPECT_EQ(v.exitCode, 0);
    EXPECT_EQ(v.out, QStringLiteral("Velmora 1.0.5\n"));

    // No arguments, or the toolkit's own, start the tray program.
    for (const char* line : {"", "-session 1a2b", "-platform offscreen", "-style=fusion"}) {
        SCOPED_TRACE(line);
        // Parsed but not run, because carrying out Kind::Run would mean starting the tray program
        // inside the test. The toolkit's options must come through as a Command; a usage error
        // would be the other alternative of the variant.
        const auto parsed = parseCommandLine(words(line));
        ASSERT_TRUE(std::holds_alternative<Command>(parsed));
        EXPECT_EQ(std::get<Command>(parsed).kind, Command::Kind::Run);
    }
}

// Each task is one line of tab-separated fields, whatever line breaks and
// tabs its texts hold.
TEST_F(CommandLineTest, ListPrintsTheColumnsAndTheNextRun) {
    // char(13, 10) is a Windows line break, char(10) and char(13) are single ones and char(9) is a
    // tab, so row 3 tries each separator that could break a line or add a column. Row 4 has a date
    // that cannot be read and is marked deleted: it must neither be listed nor stop the listing.
    db.exec(insertRow("1, 2, '', '09:00', 1, 0, 0, 'Обед', ''") +
            insertRow("2, 1, '', '7:30', 0, 15, 3, '', 'backup --all'") +
            insertRow("3, 3, '01.12.2007', '', 1, 0, 0, 'две' || char(13, 10) || 'строки' || "
                      "char(9) || 'и' || char(10) || 'ещё' || char(13) || '!', 'x' || char(9) || "
                      "'y'") +
            insertRow("4, 0, 'никогда', '10:00', 1, 0, 0, '', ''") +
            QStringLiteral("UPDATE TBL_TASKS SET DELT_ = TRUE WHERE ID = 4;"));
    const CommandLineResult r = run("--list");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, QString());
    // Newest task first, so the IDs run 3, 2, 1. A CR LF pair turns into one space, not two. Times
    // appear as stored, 7:30 without a leading zero, and an empty time as 00:00. Task 3 has no
    // firing in everyKMinutes and so gets the text for a task that will not run again.
    EXPECT_EQ(r.out, QStringLiteral("3\tс 01.12.2007 00:00\tСообщение: две строки и ещё ! "
                                    "Запустить: x y\tОдин раз\tБольше не запустится\n"
                                    "2\tСреда 7:30\t Запустить: backup --all\tКаждые 15 мин.\t"
                                    "17.12.2007 09:06\n"
                                    "1\tЕжедневно 09:00\tСообщение: Обед \tОдин раз\t"
                                    "17.12.2007 09:06\n"));
}

TEST_F(CommandLineTest, NextMergesTheFiringsInTimeOrder) {
    // Task 3 has no firing under everyKMinutes and must not appear. The tab inside the first
    // message would add a column if it were printed as it is. Task 2 has a program but no message,
    // so its program line stands in the message column.
    db.exec(insertRow("1, 2, '', '09:00', 0, 2, 0, 'каждые' || char(9) || 'две', ''") +
            insertRow("2, 2, '', '09:00', 0, 3, 0, '', 'run three'") +
            insertRow("3, 2, '', '09:00', 1, 0, 0, 'никогда', ''"));
    // 09:06 belongs to both tasks, and the newer one, ID 2, comes first, as in the collection.
    // "--next 1" cuts inside that shared minute: the limit counts firings, not minutes.
    const struct {
        const char* line;
        const char* out;
    } cases[] = {
        {"--next 5",
         "17.12.2007 09:06\t2\tЗапустить: run three\n"
         "17.12.2007 09:06\t1\tкаждые две\n"
         "17.12.2007 09:08\t1\tкаждые две\n"
         "17.12.2007 09:09\t2\tЗапустить: run three\n"
         "17.12.2007 09:10\t1\tкаждые две\n"},
        {"--next 1", "17.12.2007 09:06\t2\tЗапустить: run three\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const CommandLineResult r = run(c.line);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, QString::fromUtf8(c.out));
    }
    // Ten by default.
    EXPECT_EQ(run("--next").out.count(QLatin1Char('\n')), 10);
}

// The check of the current minute has run (a program started now covers it
// in its start-up check): the next runs count from the next minute, or from
// where the running program's minute gate goes on after the clock went back.
// --agenda: today and the days after it, by day, in the calendar's words,
// counted from the first minute still to check (the running program's when
// one runs); --json: every firing on its own.
TEST_F(CommandLineTest, AgendaPrintsTheDaysAheadThroughTheFileAndTheRunningProgram) {
    // Types 2 and 0: one task fires daily, the other two on a single date. Task 2 repeats every 30
    // minutes from 10:00 within its date, so its last firing is 23:30 and it does not run over
    // into the 19th.
    db.exec(insertRow("1, 2, '', '09:30', 1, 0, 0, 'врач', ''") +
            insertRow("2, 0, '18.12.2007', '10:00', 0, 30, 0, 'размяться', ''") +
            insertRow("3, 0, '19.12.2007', '08:00', 1, 0, 0, 'в путь', ''"));
    const char* const threeDays =
        "17.12.2007, понедельник\n"
        "  09:30 врач\n"
        "18.12.2007, вторник\n"
        "  09:30 врач\n"
        "  каждые 30 мин. 10:00–23:30 размяться\n"
        "19.12.2007, среда\n"
        "  08:00 в путь\n"
        "  09:30 врач\n";
    EXPECT_EQ(runReal("--agenda 3").out, QString::fromUtf8(threeDays));
    const CommandLineResult week = runReal("--agenda");
    EXPECT_EQ(week.exitCode, 0);
    // ", " stands only between date and weekday here, so the count is the number of day headings:
    // seven days without a number, today included, from the 17th to the 23rd.
    EXPECT_EQ(week.out.count(QStringLiteral(", ")), 7);
    EXPECT_TRUE(week.out.endsWith(QStringLiteral("23.12.2007, воскресенье\n  09:30 врач\n")));

    const CommandLineResult json = runReal("--agenda 2 --json");
    EXPECT_EQ(json.exitCode, 0);
    const QJsonArray firings = QJsonDocument::fromJson(json.out.toUtf8()).array();
    // Two firings of «врач», one a day, and 28 of «размяться»: from 10:00 to 23:30 are 13.5 hours,
    // 27 steps of 30 minutes, plus the first. The text form folds these 28 into one line; JSON
    // does not.
    ASSERT_EQ(firings.size(), 2 + 28);
    // Whole objects are compared, so an ordinary firing must not carry further keys, such as the
    // mark looked for below.
    EXPECT_EQ(firings[0].toObject(),
              (QJsonObject{{QStringLiteral("date"), QStringLiteral("2007-12-17")},
                           {QStringLiteral("time"), QStringLiteral("09:30")},
                           {QStringLiteral("id"), 1},
                           {QStringLiteral("message"), QStringLiteral("врач")}}));
    // Index 1 is the second day's «врач» and index 2 the first «размяться»: firings are ordered by
    // time across tasks, not grouped by task.
    EXPECT_EQ(firings[1].toObject()[QStringLiteral("time")], QStringLiteral("09:30"));
    EXPECT_EQ(firings[2].toObject()[QStringLiteral("time")], QStringLiteral("10:00"));
    EXPECT_EQ(firings[2].toObject()[QStringLiteral("id")], 2);

    // Skipped and paused: marked.
    TaskOptions skip;
    skip.skippedFiring = DateTime::fromParts(2007, 12, 18, 9, 30, 0);
    // Written to the file behind the command's back. The next run has no program to ask and reads
    // the options from there.
    OptionsStore(TaskStore(db.directory(), clock)).write(1, skip);
    TaskOptions pause;
    pause.paused = true;
    OptionsStore(TaskStore(db.directory(), clock)).write(3, pause);
    const QString marked = runReal("--agenda 3").out;
    EXPECT_TRUE(marked.contains(QStringLiteral("  09:30 врач (пропуск)\n")));
    EXPECT_TRUE(marked.contains(QStringLiteral("  08:00 в путь (приостановлена)\n")));
    const QJsonArray markedJson =
        QJsonDocument::fromJson(runReal("--agenda 3 --json").out.toUtf8()).array();
    // Collects only the firings that have a mark. The daily task is marked on the 18th alone,
    // since a skip concerns one firing, while a pause marks what the paused task would have fired.
    QStringList marks;
    for (const QJsonValue& f : markedJson)
        if (f.toObject().contains(QStringLiteral("mark")))
            marks << f[QStringLiteral("mark")].toString() + QLatin1Char(' ') +
                         f[QStringLiteral("date")].toString();
    EXPECT_EQ(marks, (QStringList{QStringLiteral("skipped 2007-12-18"),
                                  QStringLiteral("paused 2007-12-19")}));

    // The running program has checked up to 18.12 09:40 (the clock went back).
    ScriptedMessageBoxes boxes;
    clsTasks tasks(db.directory(), clock, boxes);
    tasks.Load();
    // The clock still says 17.12, but checks go on only at 18.12 09:40. That leaves the 17th empty
    // and drops the 09:30 of the 18th, skipped mark included; what remains starts at 10:00. The
    // empty day keeps its heading and says there are no firings.
    InProcessProgram program(&tasks, [] { return DateTime::fromParts(2007, 12, 18, 9, 40, 0); });
    const CommandLineResult running = runReal("--agenda 2", program);
    EXPECT_EQ(running.exitCode, 0);
    EXPECT_EQ(running.err, QString());
    EXPECT_EQ(running.out, QStringLiteral("17.12.2007, понедельник\n"
                                          "  нет запусков\n"
                                          "18.12.2007, вторник\n"
                                          "  каждые 30 мин. 10:00–23:30 размяться\n"));
    ASSERT_FALSE(program.sent.empty());
    // The moment comes from the program by this request; the agenda itself is worked out by the
    // command.
    EXPECT_EQ(program.sent.back(), QByteArray("first-minute"));
}

// --quick-window asks the running program and does not wait for the window;
// with none running it starts one.
TEST_F(CommandLineTest, QuickWindowAsksTheRunningProgramOrStartsOne) {
    ScriptedMessageBoxes boxes;
    clsTasks tasks(db.directory(), clock, boxes);
    // No collection stands behind it, so the request counts as not delivered. The command then
    // ends with status 1 and does not start a second program beside the one that is running.
    InProcessProgram silent(nullptr);
    const CommandLineResult unanswered = runReal("--quick-window", silent);
    EXPECT_EQ(unanswered.exitCode, 1);
    EXPECT_EQ(silent.sent, std::vector<QByteArray>{QByteArray("quick-window")});

    int started = 0;
    const auto parsed = std::get<Command>(parseCommandLine(words("--quick-window")));
    CommandLineContext context{db.directory(), clock, none};
    // The comma expression counts the call and returns true, meaning the start succeeded. The
    // counter shows that the starter is called once, where no program runs.
    context.startWithQuickWindow = [&started](QString&) { return ++started, true; };
    EXPECT_EQ(runCommand(parsed, context).exitCode, 0);
    EXPECT_EQ(started, 1);
    // A failed start returns false and leaves its reason in the argument, which has to reach the
    // user's error output.
    context.startWithQuickWindow = [](QString& why) {
        why = QStringLiteral("нет такой программы");
        return false;
    };
    const CommandLineResult failed = runCommand(parsed, context);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.err.contains(QStringLiteral("нет такой программы")));
}

TEST_F(CommandLineTest, NextRunsCountFromTheMinuteStillToCheck) {
    // The clock stands in 09:05, so one task is due in the minute already checked and the other in
    // the first minute still to check.
    db.exec(insertRow("1, 2, '', '09:05', 1, 0, 0, 'сейчас', ''") +
            insertRow("2, 2, '', '09:06', 1, 0, 0, 'через минуту', ''"));
    // Counting goes on at 09:06: task 2 still fires today, task 1 only tomorrow. The constant
    // serves again below wherever a run has to count from the next minute.
    const QString fresh = QStringLiteral(
        "2\tЕжедневно 09:06\tСообщение: через минуту \tОдин раз\t17.12.2007 09:06\n"
        "1\tЕжедневно 09:05\tСообщение: сейчас \tОдин раз\t18.12.2007 09:05\n");
    // Second 0 matters most: even at exactly 09:05:00 the minute counts as checked, so a task of
    // 09:05 must not be promised for today.
    for (const int second : {0, 40, 59}) {
        SCOPED_TRACE(second);
        clock.set(DateTime::fromParts(2007, 12, 17, 9, 5, second));
        const CommandLineResult listed = runReal("--list");
        EXPECT_EQ(listed.out, fresh);
        EXPECT_EQ(listed.err, QString());
        EXPECT_EQ(runReal("--next 2").out, QStringLiteral("17.12.2007 09:06\t2\tчерез минуту\n"
                                                          "18.12.2007 09:05\t1\tсейчас\n"));
    }

    // The clock went back: the running program checks nothing before 09:30.
    ScriptedMessageBoxes boxes;
    clsTasks tasks(db.directory(), clock, boxes);
    tasks.Load();
    // By the clock both tasks could still be judged against 09:05, but the program resumes at
    // 09:30, later than either, so both move to the 18th.
    InProcessProgram steppedBack(&tasks,
                                 [] { return DateTime::fromParts(2007, 12, 17, 9, 30, 0); });
    const CommandLineResult listed = runReal("--list", steppedBack);
    EXPECT_EQ(listed.err, QString());
    EXPECT_TRUE(
        listed.out.endsWith(QStringLiteral("Один раз\t18.12.2007 09:06\n"
                                           "1\tЕжедневно 09:05\tСообщение: сейчас \t"
                                           "Один раз\t18.12.2007 09:05\n")))
        << listed.out.toStdString();
    EXPECT_EQ(runReal("--next 1", steppedBack).out,
              QStringLiteral("18.12.2007 09:05\t1\tсейчас\n"));
    ASSERT_EQ(steppedBack.sent.back(), QByteArray("first-minute"));
    // A task for a minute it will not check again is refused.
    const CommandLineResult refused = runReal("--add --on-date --time 09:20", steppedBack);
    // 09:20 is ahead of the clock but before the program's 09:30. Accepted, the task would sit in
    // the list and not fire on its date.
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("больше не запустится")));

    // A running program that does not tell: from the next minute, and a
    // warning; while the zone shows an hour again, from its end, which the
    // program has checked up to if it ran all along.
    InProcessProgram silent(nullptr);
    // A missing answer does not fail a question: the list is printed with status 0 and the doubt
    // goes to the error output, where it does not disturb the columns.
    const CommandLineResult unsure = runReal("--list", silent);
    EXPECT_EQ(unsure.exitCode, 0);
    EXPECT_EQ(unsure.out, fresh);
    EXPECT_TRUE(unsure.err.contains(QStringLiteral("не сказала"))) << unsure.err.toStdString();
    shownTwiceUntil = DateTime::fromParts(2007, 12, 17, 9, 30, 0);
    // The zone's hour ends at 09:30, so both tasks of today count as checked and the first firing
    // is task 1 on the 18th. Without shownTwiceUntil the same silent program gave 09:06 today.
    const CommandLineResult repeated = runReal("--next 1", silent);
    EXPECT_EQ(repeated.out, QStringLiteral("18.12.2007 09:05\t1\tсейчас\n"));
    EXPECT_TRUE(repeated.err.contains(QStringLiteral("не сказала")));
    // The end itself is the first minute it checks: a task of that minute
    // still fires today.
    db.exec(insertRow("9, 2, '', '09:30', 1, 0, 0, 'в конце часа', ''"));
    EXPECT_EQ(runReal("--next 1", silent).out,
              QStringLiteral("17.12.2007 09:30\t9\tв конце часа\n"));
    // Removed so that the list can be compared with fresh again, which knows two tasks.
    db.exec(QStringLiteral("DELETE FROM TBL_TASKS WHERE ID = 9"));
    // Without a program the zone plays no part: one started now checks on.
    EXPECT_EQ(runReal("--list").out, fresh);
}

// The check fires the once-only tasks it catches up before the snoozed
// reminders and the minute's own tasks, each part in the collection's order
// (newest first): at the spring change (Europe/Berlin, 02:00 to 03:00 on
// 29.03.2026) 03:00 catches up 02:15 and 02:30, brings back what was snoozed
// to 03:00, then fires its own tasks.
TEST_F(CommandLineTest, NextListsAMinutesFiringsInTheOrderOfItsBalloon) {
    // At 01:30:00 the minute 01:30 has been checked, so the half-hourly task does not appear at
    // 01:30. The next minute the local clock shows that belongs to it is 03:00.
    clock.set(DateTime::fromParts(2026, 3, 29, 1, 30, 0));
    // Tasks 1 and 3 fire once within the hour that is left out, task 2 at its end. Task 4 repeats:
    // its 02:00 and 02:30 are not caught up, so it appears a single time at 03:00.
    db.exec(insertRow("1, 0, '29.03.2026', '02:30', 1, 0, 0, 'в 02:30', ''") +
            insertRow("2, 2, '', '03:00', 1, 0, 0, 'в 03:00', ''") +
            insertRow("3, 2, '', '02:15', 1, 0, 0, 'в 02:15', ''") +
            insertRow("4, 2, '', '00:00', 0, 30, 0, 'каждые полчаса', ''"));
    const TaskStore store(db.directory(), clock);
    SnoozeStore(store).add(DateTime::fromParts(2026, 3, 29, 3, 0, 0),
                           QStringLiteral("отложено\r\n"));
    // Within each part the higher ID comes first: 3 before 1 among those caught up, 4 before 2
    // among the minute's own. The snoozed text has no task and shows "-" for its ID. The sixth
    // line, at 03:30, shows the half-hourly task going on as usual.
    EXPECT_EQ(runReal("--next 6").out, QStringLiteral("29.03.2026 03:00\t3\tв 02:15\n"
                                                      "29.03.2026 03:00\t1\tв 02:30\n"
                                                      "29.03.2026 03:00\t-\tотложено\n"
                                                      "29.03.2026 03:00\t4\tкаждые полчаса\n"
                                                      "29.03.2026 03:00\t2\tв 03:00\n"
                                                      "29.03.2026 03:30\t4\tкаждые полчаса\n"));
}

// Snoozed reminders are among the next firings, before the tasks of their
// minute; one whose minute has passed comes at the next check.
TEST_F(CommandLineTest, NextShowsSnoozedRemindersFirstInTheirMinute) {
    db.exec(insertRow("1, 2, '', '09:00', 0, 2, 0, 'каждые две', ''"));
    const TaskStore tasks(db.directory(), clock);
    const SnoozeStore snoozed(tasks);
    const auto at = [](int h, int m) { return DateTime::fromParts(2007, 12, 17, h, m, 0); };
    // Added out of order, 09:08 before 09:06 before 09:00, so the listing has to sort them by the
    // moment they are due.
    snoozed.add(at(9, 8), QStringLiteral("позже\r\n"));
    snoozed.add(at(9, 6), QStringLiteral("две\r\nстроки\r\n"));
    snoozed.add(at(9, 0), QStringLiteral("прошлое\r\n"));
    // The reminder due at 09:00 moves to 09:06, the next check, and stays ahead of the one due
    // then. Line breaks inside a text become one space and the last one is dropped. The limit of
    // four falls within 09:08, so the task's own firing of that minute is cut.
    EXPECT_EQ(run("--next 4").out, QStringLiteral("17.12.2007 09:06\t-\tпрошлое\n"
                                                  "17.12.2007 09:06\t-\tдве строки\n"
                                                  "17.12.2007 09:06\t1\tкаждые две\n"
                                                  "17.12.2007 09:08\t-\tпозже\n"));
}

// --snooze puts the lines of the newest check that showed any off for the
// minutes given; a running program's queue reads them from the file.
TEST_F(CommandLineTest, SnoozePutsTheLastReminderShownOff) {
    // The journal is still empty, so nothing was shown that could come back: status 1, a request
    // that cannot be met, not bad usage.
    const CommandLineResult nothing = run("--snooze 10");
    EXPECT_EQ(nothing.exitCode, 1);
    EXPECT_TRUE(nothing.err.contains(QStringLiteral("нечего откладывать")))
        << nothing.err.toStdString();

    const auto entry = [](int h, int m, std::int16_t id, const char* lines) {
        JournalEntry e;
        e.moment = DateTime::fromParts(2007, 12, 17, h, m, 0);
        e.taskId = id;
        e.lines = QString::fromUtf8(lines);
        return e;
    };
    // A firing that started a program and showed no text. It belongs to the newest check but must
    // add nothing to the reminder that is put off.
    JournalEntry program = entry(9, 0, 3, "");
    program.commandLine = QStringLiteral("backup");
    JournalStore(db.directory())
        .write({entry(8, 0, 1, "раньше"), entry(9, 0, 2, "Чай"), program,
                entry(9, 0, 4, "Первая\r\nВторая")});
    // 15 minutes from 09:05:40 are 09:20:40; the seconds are dropped, as checks come at whole
    // minutes.
    const CommandLineResult r = run("--snooze 15");  // now 09:05:40
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Отложено до 17.12.2007 09:20\n"));
    const TaskStore store(db.directory(), clock);
    const auto kept = SnoozeStore(store).readAll();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].due, DateTime::fromParts(2007, 12, 17, 9, 20, 0));
    // The texts of the 09:00 check only, in journal order, each line ended by "\r\n". The 08:00
    // entry is from an earlier check and the program entry has no text.
    EXPECT_EQ(kept[0].lines, QStringLiteral("Чай\r\nПервая\r\nВторая\r\n"));
    // Run again before it came back, it moves the reminder and says so.
    const CommandLineResult again = run("--snooze 5");
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(again.out,
              QStringLiteral("Уже отложено до 17.12.2007 09:20, теперь отложено до 17.12.2007 "
                             "09:10\n"));
    const auto moved = SnoozeStore(store).readAll();
    // Still one reminder: the second snooze replaces the first, counted from now (09:05 + 5) and
    // not from the 09:20 it had.
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].due, DateTime::fromParts(2007, 12, 17, 9, 10, 0));

    for (const char* line :
         {"--snooze", "--snooze 0", "--snooze x", "--snooze 1441", "--snooze 5 --list"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(run(line).exitCode, 2);
    }
    // The longest snooze the help names is taken: a whole day.
    const CommandLineResult day = run("--snooze 1440");
    EXPECT_EQ(day.exitCode, 0) << day.err.toStdString();
    // 1440 minutes are 24 hours, so the reminder lands on the same minute of the next day; 1441
    // was refused above.
    EXPECT_EQ(SnoozeStore(store).readAll().at(0).due, DateTime::fromParts(2007, 12, 18, 9, 5, 0));
    // A day later the reminder is too old to snooze.
    clock.set(DateTime::fromParts(2007, 12, 18, 9, 0, 0));
    // The clock stands exactly 24 hours after the 09:00 entries, which is already too late.
    EXPECT_EQ(run("--snooze 10").exitCode, 1);
}

// --done marks the reminders of the newest check that showed any done: the
// journal notes it, the ones that come back until marked done stop (a
// running program finds them gone from the file), and a second --done has
// nothing left to mark.
TEST_F(CommandLineTest, DoneMarksTheLastReminderShownDone) {
    // Nothing has been shown yet, and the answer is status 1 with a reason, as with --snooze.
    const CommandLineResult nothing = run("--done");
    EXPECT_EQ(nothing.exitCode, 1);
    EXPECT_TRUE(nothing.err.contains(QStringLiteral("нечего отмечать")))
        << nothing.err.toStdString();

    const auto entry = [](int h, int m, std::int16_t id, const char* lines) {
        JournalEntry e;
        e.moment = DateTime::fromParts(2007, 12, 17, h, m, 0);
        e.taskId = id;
        e.lines = QString::fromUtf8(lines);
        return e;
    };
    JournalStore(db.directory()).write({entry(8, 0, 1, "раньше"), entry(9, 0, 2, "Таблетка")});
    const TaskStore store(db.directory(), clock);
    TaskOptions repeating;
    repeating.untilDoneMinutes = 5;
    // Both tasks get a repetition that lasts until marked done, one from the 08:00 check and one
    // from 09:00. Only the newer may be ended by the command, which needs the older one present to
    // be seen.
    UntilDone(store).fired(1, QStringLiteral("раньше\r\n"), repeating,
                           DateTime::fromParts(2007, 12, 17, 8, 0, 0));
    UntilDone(store).fired(2, QStringLiteral("Таблетка\r\n"), repeating,
                           DateTime::fromParts(2007, 12, 17, 9, 0, 0));

    const CommandLineResult r = run("--done");  // now 09:05:40
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Отмечено: Таблетка\n"));
    const auto left = UntilDoneStore(store).readAll();
    ASSERT_EQ(left.size(), 1u);
    // What is left belongs to task 1: a reminder from an earlier check goes on coming back.
    EXPECT_EQ(left[0].taskId, 1);
    const std::vector<JournalEntry> journal = JournalStore(db.directory()).last(1);
    ASSERT_EQ(journal.size(), 1u);
    // The mark is a journal entry of its own, with the moment of the command. Later checks of the
    // newest entries therefore have to look past it to find the last reminder shown.
    EXPECT_EQ(journal[0].origin, FiringOrigin::MarkedDone);
    EXPECT_EQ(journal[0].moment, clock.now());
    EXPECT_EQ(journalResultText(journal[0]), QStringLiteral("Отмечено в 09:05"));
    // Marked once; --snooze still finds the balloon it marked.
    EXPECT_EQ(run("--done").exitCode, 1);
    // After the mark the newest journal entry is no longer a reminder, and --snooze must still
    // reach the 09:00 texts behind it.
    EXPECT_EQ(run("--snooze 10").exitCode, 0);
    EXPECT_EQ(run("--done --list").exitCode, 2);
    clock.set(DateTime::fromParts(2007, 12, 18, 9, 0, 0));
    EXPECT_EQ(run("--done").exitCode, 1);
}

// --important and --until-done [N] (5 without N) go to the task's options;
// --list names them. Out of 1 to 60 is refused with the reason (status 1),
// a word that is not a number is bad usage.
TEST_F(CommandLineTest, AddTakesImportantAndUntilDone) {
    const TaskStore store(db.directory(), clock);
    // --until-done takes its number only if one follows: before --message it falls back to 5. A
    // word like "-3" is taken as the number and fails the range with status 1, unlike "--history
    // -3", where it is read as an option. "x" is not a number at all and gives status 2.
    const struct {
        const char* line;
        int exitCode;
        bool important;
        std::int16_t untilDone;
        const char* says;
    } cases[] = {
        {"--add --daily --time 10:00 --message m --important", 0, true, 0, ""},
        {"--add --daily --time 10:00 --message m --until-done", 0, false, 5, ""},
        {"--add --daily --time 10:00 --until-done --message m", 0, false, 5, ""},
        {"--add --daily --time 10:00 --message m --until-done 15 --important", 0, true, 15, ""},
        {"--add --daily --time 10:00 --message m --until-done=60", 0, false, 60, ""},
        {"--add --daily --time 10:00 --message m --until-done 61", 1, false, 0, "от 1 до 60"},
        {"--add --daily --time 10:00 --message m --until-done 0", 1, false, 0, "от 1 до 60"},
        {"--add --daily --time 10:00 --message m --until-done -3", 1, false, 0, "от 1 до 60"},
        {"--add --daily --time 10:00 --message m --until-done x", 2, false, 0, "не число минут"},
        {"--list --important", 2, false, 0, "только вместе с --add"},
        {"--list --until-done 5", 2, false, 0, "только вместе с --add"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const CommandLineResult r = run(c.line);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        // Refused lines print no ID, so there are no options to read back.
        if (r.exitCode != 0) continue;
        // --add prints the new task's ID and a line break; trimmed, it is the key under which the
        // options were stored.
        const TaskOptions o = OptionsStore(store).read(r.out.trimmed().toShort());
        EXPECT_EQ(o.important, c.important);
        EXPECT_EQ(o.untilDoneMinutes, c.untilDone);
    }
    const QString list = runReal("--list").out;
    // The options follow how often the task runs, joined by "; ". This is the row of the line that
    // gave both 15 and --important.
    EXPECT_TRUE(list.contains(
        QStringLiteral("\tОдин раз; Важное; Повторять, пока не отмечу, каждые 15 мин.\t")))
        << list.toStdString();
}

TEST_F(CommandLineTest, HistoryPrintsTheNewestEntriesOldestFirst) {
    // A file without a journal has nothing to tell and stays without one.
    const CommandLineResult none = run("--history");
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.out, QString());
    // Reading must not create the journal table in a task file that has none.
    EXPECT_EQ(db.queryInt(
                  QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'TBL_JOURNAL'")),
              0);

    std::vector<JournalEntry> entries;
    for (int i = 1; i <= 25; ++i) {
        // The reference is used only within this round, because the next emplace_back may move the
        // entries. Entry i gets the moment 08:i:05 and the task ID i, so index 22 below is ID 23.
        JournalEntry& e = entries.emplace_back();
        e.moment = DateTime::fromParts(2007, 12, 17, 8, i, 5);
        e.taskId = static_cast<std::int16_t>(i);
        e.lines = QStringLiteral("запись %1").arg(i);
    }
    entries[22].lines = QStringLiteral("Первая\r\nВторая\r\nТретья.");
    entries[22].origin = FiringOrigin::Startup;
    // Its text "запись 24" stays, so this entry has both a message and a program, and the output
    // has to show the two in one column.
    entries[23].commandLine = QStringLiteral("ls | wc");
    entries[23].result = ProgramResult::Refused;
    entries[23].errorNumber = 93;
    entries[23].errorText = QStringLiteral("Знак «|» понимает только оболочка");
    // The reverse case, a program without a message. The tab in its command line must come out as
    // a space, or the row would gain a column.
    entries[24].lines.clear();
    entries[24].commandLine = QStringLiteral("backup\t--all");
    entries[24].result = ProgramResult::Started;
    entries[24].pid = 4242;
    // The true means that a signal ended the program, so the 9 is printed as a signal number and
    // not as an exit status.
    entries[24].exit = ProgramExit{true, 9};
    JournalStore(db.directory()).write(entries);

    const CommandLineResult r = run("--history 3");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, QString());
    // The three newest, IDs 23 to 25, with the oldest of them first. The result column depends on
    // the entry: shown, refused with number and text, or started with its PID and how it ended.
    EXPECT_EQ(r.out, QStringLiteral("17.12.2007 08:23:05\t23\tПервая Вторая Третья.\t"
                                    "Показано (проверка при запуске)\n"
                                    "17.12.2007 08:24:05\t24\tзапись 24 Запуск: ls | wc\t"
                                    "Отказ: 93 Знак «|» понимает только оболочка\n"
                                    "17.12.2007 08:25:05\t25\tЗапуск: backup --all\t"
                                    "Запущена, PID 4242; завершена сигналом 9\n"));
    // Twenty by default, the oldest of them first.
    const QStringList lines = run("--history").out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Of 25 entries the newest 20 are IDs 6 to 25, so the first line is the one of 08:06:05.
    ASSERT_EQ(lines.size(), 20);
    EXPECT_TRUE(lines.front().startsWith(QStringLiteral("17.12.2007 08:06:05\t6\t")));
}

TEST_F(CommandLineTest, AddWritesWhatTheEditorWouldAccept) {
    // What is left out is filled in: the date with today, the time with the current minute 09:05,
    // except that a weekday task keeps an empty date. CYCL_ is 1 without --every and 0 with it,
    // and FREQ_ then holds the minutes. A weekday may be a number or its Russian name: пятница is
    // stored as 5.
    const struct {
        const char* line;
        const char* row;  // TYPE_|DATE_|TIME_|CYCL_|FREQ_|WDAY_|TEXT_|RUNA_
    } cases[] = {
        {"--add --on-date --date 24.12.2007 --time 18:30 --message Ёлка",
         "0|24.12.2007|18:30|1|0|0|Ёлка|"},
        {"--add --on-weekday --weekday пятница --time 9:15 --every 30 --run notify",
         "1||09:15|0|30|5||notify"},
        {"--add --on-weekday --weekday 7", "1||09:05|1|0|7||"},
        {"--add --daily --time 07:00 --message Зарядка", "2|17.12.2007|07:00|1|0|0|Зарядка|"},
        {"--add --from-date --every 5", "3|17.12.2007|09:05|0|5|0||"},
        // The next minute is still to check.
        {"--add --on-date --time 09:06", "0|17.12.2007|09:06|1|0|0||"},
        // Each form the parser takes is written in the one form of the help.
        {"--add --on-date --date 2007-12-18", "0|18.12.2007|09:05|1|0|0||"},
        {"--add --on-date --date 5.1.2008 --time 9:05", "0|05.01.2008|09:05|1|0|0||"},
        {"--add --from-date --date 05.01.08 --time 7:5", "3|05.01.2008|07:05|1|0|0||"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const CommandLineResult r = run(c.line);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // The new task has the highest ID, so MAX(ID) finds its row independently of the printed
        // number, which is then compared with it.
        const long long id = db.queryInt(QStringLiteral("SELECT MAX(ID) FROM TBL_TASKS"));
        EXPECT_EQ(r.out, QString::number(id) + QLatin1Char('\n'));
        // The columns are joined by "|" into one text, so a value in the wrong column or an
        // unexpected default shows up in a single comparison.
        EXPECT_EQ(db.queryText(QStringLiteral("SELECT TYPE_ || '|' || DATE_ || '|' || TIME_ || "
                                              "'|' || CYCL_ || '|' || FREQ_ || '|' || WDAY_ || "
                                              "'|' || TEXT_ || '|' || RUNA_ FROM TBL_TASKS "
                                              "WHERE ID = %1")
                                   .arg(id)),
                  QString::fromUtf8(c.row));
    }
}

// Quick add: what the phrase makes is printed and then added as --add adds,
// to the file or through the running program; --dry-run only prints; a
// phrase not understood is bad usage with the reason; a task the running
// program would never fire is refused as --add refuses it.
TEST_F(CommandLineTest, QuickSaysWhatItUnderstoodAndAddsIt) {
    // The phrase goes in as one argument with its spaces. words() would split it, and --quick
    // would get only its first word.
    const auto quick = [this](const char* phrase, RunningProgram& program, bool dry = false) {
        QStringList args{QStringLiteral("--quick"), QString::fromUtf8(phrase)};
        if (dry) args << QStringLiteral("--dry-run");
        return run(args, program);
    };
    const char* const row =
        "SELECT TYPE_ || '|' || DATE_ || '|' || TIME_ || '|' || CYCL_ || "
        "'|' || FREQ_ || '|' || WDAY_ || '|' || TEXT_ || '|' || RUNA_ FROM "
        "TBL_TASKS WHERE ID = %1";

    const CommandLineResult dry = quick("завтра в 9:30 врач", none, true);
    EXPECT_EQ(dry.exitCode, 0);
    EXPECT_EQ(dry.out, u"Один раз, 18.12.2007 09:30: врач\n"_qs);
    // A dry run prints the reading of the phrase but no ID, and no row appears, not even one
    // marked deleted.
    EXPECT_EQ(rows("1"), 0);
    // The order the help shows, --dry-run before the phrase, reads the same.
    const CommandLineResult dryFirst = run(
        {QStringLiteral("--quick"), QStringLiteral("--dry-run"), u"завтра в 9:30 врач"_qs}, none);
    EXPECT_EQ(dryFirst.exitCode, 0) << dryFirst.err.toStdString();
    EXPECT_EQ(dryFirst.out, dry.out);
    EXPECT_EQ(rows("1"), 0);

    const CommandLineResult added = quick("в 9 зарядка запустить notify-send 'Доброе утро'", none);
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    const long long id = db.queryInt(QStringLiteral("SELECT MAX(ID) FROM TBL_TASKS"));
    // The understood task comes first, then a note on what was decided for the user, and the ID on
    // the last line, where --add prints it too. At 09:05 "в 9" has passed today, so the task moves
    // to the 18th and the note says why.
    EXPECT_EQ(added.out,
              u"Один раз, 18.12.2007 09:00: зарядка; запустить: notify-send 'Доброе "
              u"утро'\nПримечание: «в 9»: 09:00 сегодня уже прошло — завтра, "
              u"18.12.2007\n"_qs +
                  QString::number(id) + QLatin1Char('\n'));
    EXPECT_EQ(db.queryText(QString::fromUtf8(row).arg(id)),
              u"0|18.12.2007|09:00|1|0|0|зарядка|notify-send 'Доброе утро'"_qs);

    // A phrase that needs a rule: type 3 from its first day, the rule in its table.
    const CommandLineResult ruled = quick("каждый второй вторник в 15 совет", none);
    ASSERT_EQ(ruled.exitCode, 0) << ruled.err.toStdString();
    const long long ruledId = db.queryInt(QStringLiteral("SELECT MAX(ID) FROM TBL_TASKS"));
    // The second Tuesday of December 2007 was the 11th and has passed, so the first day is
    // 08.01.2008. The task's own columns hold that start; the repetition is in TBL_RULES.
    EXPECT_EQ(db.queryText(QString::fromUtf8(row).arg(ruledId)),
              u"3|08.01.2008|15:00|1|0|0|совет|"_qs);
    EXPECT_EQ(
        db.queryText(QStringLiteral("SELECT RULE_ FROM TBL_RULES WHERE ID = %1").arg(ruledId)),
        u"FREQ=MONTHLY;BYDAY=2TU"_qs);

    const CommandLineResult unclear = quick("позвонить маме", none);
    // A phrase without a time is bad usage, status 2. A phrase that is understood but would make a
    // task that cannot fire is status 1, as the last case shows.
    EXPECT_EQ(unclear.exitCode, 2);
    EXPECT_TRUE(unclear.err.contains(u"фраза не понята: не понято, когда: «позвонить маме»"_qs))
        << unclear.err.toStdString();
    EXPECT_EQ(quick("через -5 минут x", none).exitCode, 2);
    // The two tasks added so far; the phrases refused since left nothing behind.
    EXPECT_EQ(rows("1"), 2);

    ScriptedMessageBoxes boxes;
    clsTasks tasks(db.directory(), clock, boxes);
    // Loaded after the additions to the file, so the collection starts with two tasks and the next
    // one makes three.
    tasks.Load();
    InProcessProgram program(&tasks);
    const CommandLineResult sent = quick("Каждую среду в 18 Бассейн!", program);
    ASSERT_EQ(sent.exitCode, 0) << sent.err.toStdString();
    ASSERT_EQ(program.sent.size(), 1u);
    ASSERT_EQ(tasks.Count(), 3);
    // Index 0 is the newest task. Its row is read from the database, so the program has saved what
    // it took and not merely kept it in memory.
    EXPECT_EQ(db.queryText(QString::fromUtf8(row).arg(tasks.task(0)->ID)),
              u"1||18:00|1|0|3|Бассейн!|"_qs);
    EXPECT_TRUE(sent.out.startsWith(u"Каждую среду, 18:00: Бассейн!\n"_qs));
    EXPECT_TRUE(quick("каждую среду в 18 x", program, true).out.startsWith(u"Каждую среду"_qs));
    EXPECT_EQ(program.sent.size(), 1u);  // a dry run asks nothing of the program

    // After the clock went back, the running program checks nothing before 10:00.
    InProcessProgram behind(&tasks, [] { return *parseDateText(u"17.12.2007 10:00"_qs); });
    // Five minutes from now is 09:10, before the 10:00 at which this program goes on checking. The
    // phrase itself is fine, so the refusal is status 1 and comes from the program.
    const CommandLineResult late = quick("через 5 минут чай", behind);
    EXPECT_EQ(late.exitCode, 1);
    EXPECT_TRUE(late.err.contains(u"задача не принята: она больше не запустится"_qs))
        << late.err.toStdString();
    EXPECT_EQ(tasks.Count(), 3);
}

// Refused alike whether the task goes to the file or to the running program.
// --sound gives the new task the sound, to the file and through the running
// program alike; without it the task is silent and keeps no options.
TEST_F(CommandLineTest, AddWithSoundGivesTheTaskItsSound) {
    ScriptedMessageBoxes boxes;
    clsTasks tasks(db.directory(), clock, boxes);
    InProcessProgram program(&tasks);
    // COALESCE turns a missing options row into 'none'. That separates a task without options from
    // one whose options say there is no sound.
    const QString sound = QStringLiteral(
        "SELECT COALESCE((SELECT SOUN_ FROM TBL_OPTIONS WHERE "
        "ID = %1), 'none')");
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "through the running program" : "to the file");
        // The collection is loaded again in each round. In the second it picks up the two tasks
        // the first round wrote to the file, before the program adds its own.
        tasks.Load();
        for (const auto& [line, expected] : {std::pair{"--add --daily --time 10:00 --sound", "1"},
                                             std::pair{"--add --daily --time 11:00", "none"}}) {
            SCOPED_TRACE(line);
            const CommandLineResult r = running ? run(line, program) : run(line);
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
            const long long id = db.queryInt(QStringLiteral("SELECT MAX(ID) FROM TBL_TASKS"));
            EXPECT_EQ(db.queryText(sound.arg(id)), QString::fromLatin1(expected));
        }
    }
    // Only the second round has a program, and each of its two adds was one request; the first
    // round went past it to the file.
    EXPECT_EQ(program.sent.size(), 2u);
    EXPECT_EQ(run("--list --sound").exitCode, 2);
}

TEST_F(CommandLineTest, AddWithWakeGivesTheTaskTheOption) {
    ScriptedMessageBoxes boxes;
    clsTasks tasks(db.directory(), clock, boxes);
    InProcessProgram program(&tasks);
    // As with the sound: 'none' means the task has no row in TBL_OPTIONS, so a plain add must not
    // leave an options row with a zero in it.
    const QString wake =
        QStringLiteral("SELECT COALESCE((SELECT WAKE_ FROM TBL_OPTIONS WHERE ID = %1), 'none')");
    // The option has to survive both ways of adding: written directly to the file, and carried
    // inside the request to the running program.
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "through the running program" : "to the file");
        tasks.Load();
        for (const auto& [line, expected] : {std::pair{"--add --daily --time 07:00 --wake", "1"},
                                             std::pair{"--add --daily --time 08:00", "none"}}) {
            SCOPED_TRACE(line);
            const CommandLineResult r = running ? run(line, program) : run(line);
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
            const long long id = db.queryInt(QStringLiteral("SELECT MAX(ID) FROM TBL_TASKS"));
            EXPECT_EQ(db.queryText(wake.arg(id)), QString::fromLatin1(expected));
        }
    }
    EXPECT_EQ(run("--list --wake").exitCode, 2);
}

// Whether a wake can work, said by --wake-status (and its status) and after
// a waking task's next run in --list: the helper, its capability, the clock.
TEST_F(CommandLineTest, WakeStatusAndTheListNameWhatAWakeLacks) {
    QTemporaryDir dir;
    const QString rtc = dir.filePath(QStringLiteral("wakealarm"));
    // An empty ordinary file stands for the clock's wake alarm, so the test does not depend on the
    // machine's hardware. The case without a clock names a path where nothing exists.
    QFile rtcFile(rtc);
    ASSERT_TRUE(rtcFile.open(QIODevice::WriteOnly));
    rtcFile.close();
    // The helper without its capability, as an unprivileged user runs it.
    const QString withoutCapability = dir.filePath(QStringLiteral("velmora-wake"));
    QFile script(withoutCapability);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script starts the real helper after setpriv has taken the capability away, so the helper
    // itself has to find out that it lacks it. exec lets the helper replace the shell.
    script.write("#!/bin/sh\nexec setpriv --inh-caps=-all --bounding-set=-wake_alarm " +
                 QByteArray(VELMORA_WAKE_HELPER) + "\n");
    // Closed before it is run: Linux refuses to execute a file that is still open for writing.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    // Only root can be expected to have the capability here, so the case where a wake works is
    // added for root alone; the other rows run for everyone.
    const bool root = ::geteuid() == 0;
    ASSERT_EQ(run("--add --daily --time 07:00 --wake --message Подъём").exitCode, 0);
    ASSERT_EQ(run("--add --daily --time 08:00 --message Чай").exitCode, 0);

    struct Row {
        const char* name;
        QString helper;
        QString rtc;
        // Doubles as the expected exit status of --wake-status and as the switch between the two
        // wordings expected below.
        int status;
        QString says;
    };
    const std::vector<Row> rows = {
        {"no helper", {}, rtc, 1, QStringLiteral("нет программы velmora-wake")},
        {"no capability", withoutCapability, rtc, 1,
         QStringLiteral("у velmora-wake нет права CAP_WAKE_ALARM")},
        {"no clock that wakes",
         {},
         dir.filePath(QStringLiteral("none")),
         1,
         QStringLiteral("нет программы velmora-wake; нет часов, которые будят компьютер")},
    };
    std::vector<Row> all = rows;
    if (root) all.push_back({"everything there", QStringLiteral(VELMORA_WAKE_HELPER), rtc, 0, {}});
    for (const Row& r : all) {
        SCOPED_TRACE(r.name);
        // Built by hand because the fixture's run() sets neither the helper nor the clock file.
        // The same context serves both commands, so status and list must reach the same verdict.
        CommandLineContext context{db.directory(), clock, none};
        context.wakeHelper = r.helper;
        context.wakeRtcFile = r.rtc;
        const auto status =
            runCommand(std::get<Command>(parseCommandLine({"--wake-status"})), context);
        EXPECT_EQ(status.exitCode, r.status) << status.out.toStdString();
        // The verdict is the last line; details may come before it. Where two things are lacking,
        // both are named in it, joined by "; ".
        const QString verdict = status.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).last();
        EXPECT_EQ(verdict, r.status == 0 ? QStringLiteral("Разбудить компьютер можно")
                                         : QStringLiteral("Разбудить компьютер нельзя: ") + r.says);

        const auto list =
            printed(runCommand(std::get<Command>(parseCommandLine({"--list"})), context));
        const QStringList lines = list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines[0].endsWith(QStringLiteral("\t18.12.2007 08:00")))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[1].endsWith(r.status == 0
                                          ? QStringLiteral("07:00 (разбудит компьютер)")
                                          : QStringLiteral("07:00 (не разбудит компьютер: ") +
                                                r.says + QLatin1Char(')')))
            << lines[1].toStdString();
    }
}

TEST_F(CommandLineTest, AddRefusesWhatTheEditorWouldRefuseOrWouldNeverFireAndSaysWhy) {
    ScriptedMessageBoxes boxes;
    clsTasks tasks(db.directory(), clock, boxes);
    tasks.Load();
    InProcessProgram program(&tasks);
    // These lines parse but make no acceptable task, so they end with status 1. FREQ=DAILY;COUNT=3
    // from 16.12. gives the 16th, 17th and 18th: the first has passed and the other two are
    // excepted, so nothing is left. 08:00 with --every 1440 fails too: the next step is 08:00
    // tomorrow, off the task's date.
    const struct {
        QStringList arguments;
        const char* says;
    } cases[] = {
        {words("--add --on-date --date 31.02.2008"), "«31.02.2008» — не дата"},
        {words("--add --from-date --date 2008-13-01"), "«2008-13-01» — не дата"},
        {words("--add --on-date --date завтра"), "«завтра» — не дата"},
        {words("--add --on-date --date 09:00"), "«09:00» — не дата"},
        {words("--add --daily --every 0"), "не меньше 1 минуты"},
        {words("--add --daily --every -5"), "не меньше 1 минуты"},
        {words("--add --daily --time 25:00"), "«25:00» — не время суток"},
        {words("--add --daily --time 12.05.2008"), "«12.05.2008» — не время суток"},
        // Checks come at second 0: a time with seconds never comes.
        {words("--add --daily --time 07:30:30"), "«07:30:30» — время с секундами"},
        {words("--add --from-date --time 07:30:00 --every 5"), "«07:30:00» — время с секундами"},
        // A date with a time of day is never today's (and loses a from-date
        // task its first day).
        {{"--add", "--on-date", "--date", "24.12.2007 07:00"},
         "«24.12.2007 07:00» — дата со временем"},
        {{"--add", "--from-date", "--date", "24.12.2007 07:00"},
         "«24.12.2007 07:00» — дата со временем"},
        {words("--add --on-weekday"), "для --on-weekday нужен день недели"},
        {words("--add --on-weekday --every 5"), "для --on-weekday нужен день недели"},
        // A rule that never fires again: ended, or by a rule off its date.
        {words("--add --rule FREQ=DAILY;COUNT=2 --date 01.12.2007 --time 10:00"),
         "она больше не запустится: правило повторения «FREQ=DAILY;COUNT=2» с первым разом "
         "01.12.2007 10:00 не даёт ни одного раза начиная с 17.12.2007 09:06"},
        {words("--add --rule FREQ=YEARLY;UNTIL=20071201 --date 01.01.2007"),
         "больше не запустится"},
        // Well formed, but no year has a 30 February: only its past start.
        {words("--add --rule FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30 --date 01.02.2007"),
         "она больше не запустится: правило повторения «FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30»"},
        {words("--add --rule FREQ=DAILY;COUNT=3 --date 16.12.2007 --time 10:00 --except "
               "17.12.2007,18.12.2007"),
         "больше не запустится"},
        {words("--add --rule FREQ=DAILY --date 31.02.2008"), "«31.02.2008» — не дата"},
        {words("--add --rule FREQ=DAILY --every 0"), "не меньше 1 минуты"},
        // Nothing left to check on its date.
        {words("--add --on-date --date 16.12.2007 --time 10:00"), "больше не запустится"},
        {words("--add --on-date --time 09:00"), "больше не запустится"},
        {words("--add --on-date --time 09:05"), "больше не запустится"},
        {words("--add --on-date --time 08:00 --every 1440"), "больше не запустится"},
        // A weekday's grid counts from its time of day on day zero (a
        // Saturday): a week from there is never a Monday; it has not passed.
        {words("--add --on-weekday --weekday 1 --time 00:00 --every 10080"),
         "никогда не запустится: интервал 10080 мин, отсчитанный от её времени, ни разу не "
         "приходится на её день недели"},
        // Program lines its start would refuse (read in a child, never here).
        {{"--add", "--daily", "--time", "10:00", "--run", "echo ${#x-}"},
         "программа: Подстановку «${#x-…}»"},
        {{"--add", "--daily", "--time", "10:00", "--run", "echo ${x:-'$(())'}"},
         "программа: Арифметическую подстановку «$((»"},
        {{"--add", "--daily", "--time", "10:00", "--run", "true ${x:-'${VELMORA_Y=injected}'}"},
         "программа: Подстановку «${VELMORA_Y=…}»"},
        {{"--add", "--daily", "--time", "10:00", "--run", "echo 'open"},
         "программа: В командной строке «echo 'open» не закрыта кавычка"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        // The same arguments go both ways. A refusal leaves no trace, so the second run meets the
        // same state as the first.
        const CommandLineResult toFile = run(c.arguments, none);
        const CommandLineResult toProgram = run(c.arguments, program);
        for (const CommandLineResult& r : {toFile, toProgram}) {
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(r.out.isEmpty());
            EXPECT_TRUE(r.err.contains(QStringLiteral("задача не принята: ")));
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        }
        // The whole text must match, not only the part in says: the user should not be able to
        // tell from a refusal which way the task went.
        EXPECT_EQ(toFile.err, toProgram.err);
    }
    EXPECT_EQ(rows("1"), 0);
    // A refused add must not make the running program tell its list of a change.
    EXPECT_EQ(program.changes, 0);
}

// A rule and its exceptions are kept with the task, whether it goes to the
// file or to the running program, and its firings take their place in --next.
TEST_F(CommandLineTest, AddKeepsARuleAndNextListsItsFiringsInOrder) {
    // BYMONTHDAY=-1 is the last day of a month. The two exceptions are the last days of January
    // and of February 2008, a leap year. The rule has no spaces, so words() can split the line.
    const char* line =
        "--add --rule FREQ=MONTHLY;BYMONTHDAY=-1 --date 31.12.2007 --time 10:00 --message "
        "Счётчики --except 31.01.2008,29.02.2008";
    const CommandLineResult r = run(line);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The join returns a row only if the rule was stored under the task's own ID. Exceptions given
    // as dd.MM.yyyy are kept as yyyyMMdd, separated by commas.
    EXPECT_EQ(db.queryText(QStringLiteral("SELECT TYPE_ || '|' || DATE_ || '|' || TIME_ || '|' || "
                                          "CYCL_ || '|' || FREQ_ || '|' || TEXT_ || '|' || "
                                          "RULE_ || '|' || EXDATE_ FROM TBL_TASKS JOIN TBL_RULES "
                                          "USING (ID)")),
              QStringLiteral("3|31.12.2007|10:00|1|0|Счётчики|FREQ=MONTHLY;BYMONTHDAY=-1|"
                             "20080131,20080229"));
    // A daily task at the same time of day, so the rule's firing has to be sorted among others and
    // shares its minute with one of them.
    db.exec(insertRow("100, 2, '', '10:00', 1, 0, 0, 'ежедневно', ''"));
    const CommandLineResult next = runReal("--next 4");
    EXPECT_EQ(next.out, QStringLiteral("17.12.2007 10:00\t100\tежедневно\n"
                                       "18.12.2007 10:00\t100\tежедневно\n"
                                       "19.12.2007 10:00\t100\tежедневно\n"
                                       "20.12.2007 10:00\t100\tежедневно\n"));
    // 16 reaches just far enough: the daily task fires 15 times from the 17th to the 31st, and the
    // rule's first firing on the 31st is the sixteenth.
    const CommandLineResult later = runReal("--next 16");
    // In a minute's balloon order: newest first.
    EXPECT_TRUE(
        later.out.endsWith(QStringLiteral("30.12.2007 10:00\t100\tежедневно\n"
                                          "31.12.2007 10:00\t100\tежедневно\n"
                                          "31.12.2007 10:00\t1\tСчётчики\n")))
        << later.out.toStdString();

    ScriptedMessageBoxes boxes;
    clsTasks tasks(db.directory(), clock, boxes);
    tasks.Load();
    InProcessProgram program(&tasks);
    ASSERT_EQ(run(line, program).exitCode, 0);
    // The rule task from the file, the inserted daily task and the one the program just added,
    // which is the newest and so at index 0.
    ASSERT_EQ(tasks.Count(), 3);
    EXPECT_EQ(tasks.task(0)->RULE_(), QStringLiteral("FREQ=MONTHLY;BYMONTHDAY=-1"));
    EXPECT_EQ(tasks.task(0)->EXDATE_(), QStringLiteral("20080131,20080229"));
    // Counted from 1 January 2008, the last days of January and February are excepted, so the
    // first firing left is 31 March.
    EXPECT_EQ(nextRun(*tasks.task(0), DateTime::fromDate(2008, 1, 1)),
              DateTime::fromParts(2008, 3, 31, 10, 0, 0));
}

// A message's line breaks are stored as the editor stores them, "\r\n".
TEST_F(CommandLineTest, AddStoresTheMessagesLineBreaksAsTheEditorDoes) {
    ScriptedMessageBoxes boxes;
    clsTasks tasks(db.directory(), clock, boxes);
    tasks.Load();
    InProcessProgram program(&tasks);
    // Bare "\n" becomes "\r\n", while an existing "\r\n" must not grow a second "\r". The last
    // message mixes both forms and ends with a break, which is kept.
    const struct {
        const char* message;
        const char* stored;
    } cases[] = {
        {"a\r\nb", "a\r\nb"},
        {"a\nb", "a\r\nb"},
        {"a\r\nb\nc\r\n", "a\r\nb\r\nc\r\n"},
    };
    for (const auto& c : cases) {
        // The casts give both pointers the base type; a braced list of two different pointer types
        // would not compile here.
        for (RunningProgram* to :
             {static_cast<RunningProgram*>(&none), static_cast<RunningProgram*>(&program)}) {
            SCOPED_TRACE(::testing::Message() << c.message << (to == &none ? " file" : " socket"));
            const CommandLineResult r =
                run({"--add", "--daily", "--message", QString::fromUtf8(c.message)}, *to);
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
            // The row is found by the ID the command printed, so the check also shows that this ID
            // belongs to the task just added, in the file as well as through the program.
            EXPECT_EQ(db.queryText(QStringLiteral("SELECT TEXT_ FROM TBL_TASKS WHERE ID = %1")
                                       .arg(r.out.trimmed())),
                      QString::fromUtf8(c.stored));
        }
    }
}

TEST_F(CommandLineTest, RemoveMarksTheTaskDeletedAndKnowsOnlyLiveTasks) {
    db.exec(insertRow("1, 2, '', '09:00', 1, 0, 0, 'a', ''") +
            insertRow("2, 2, '', '09:00', 1, 0, 0, 'b', ''"));
    EXPECT_EQ(run("--remove 2").exitCode, 0);
    // Removing sets DELT_ and keeps the row, so the task remains in the table with its ID in use.
    EXPECT_EQ(rows("ID = 2 AND DELT_"), 1);
    EXPECT_EQ(rows("NOT DELT_"), 1);
    // A task removed once is unknown the second time. 0 and -1 are read as numbers and so get
    // status 1 like 99, a task that does not exist, not the usage error of "--remove x".
    for (const char* line : {"--remove 2", "--remove 99", "--remove 0", "--remove -1"}) {
        SCOPED_TRACE(line);
        const CommandLineResult r = run(line);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("нет задачи с номером"))) << r.err.toStdString();
    }
    EXPECT_EQ(rows("NOT DELT_"), 1);
}

TEST_F(CommandLineTest, WithoutTasksFileEveryActionFailsWithTheDatabaseError) {
    // SQLite's ordinary way of opening creates a missing file. A command that did so would report
    // an empty list and hide that the tasks are gone, so the absence of the file is checked again
    // at the end.
    ASSERT_TRUE(QFile::remove(db.path()));
    for (const char* line : {"--list", "--next", "--history", "--add --daily", "--remove 1"}) {
        SCOPED_TRACE(line);
        const CommandLineResult r = run(line);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("velmora: ошибка 14: ")))
            << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(db.path()));  // never created
}

// With a program running, add and remove go to its collection: it sees the
// change at once and tells its list; its refusals come back as errors.
TEST_F(CommandLineTest, AddAndRemoveGoToTheRunningProgram) {
    ScriptedMessageBoxes boxes;
    clsTasks tasks(db.directory(), clock, boxes);
    tasks.Load();
    InProcessProgram program(&tasks);

    // The underscore stands in for a space, at which words() would split the message.
    const CommandLineResult added =
        run("--add --daily --time 09:06 --message через_минуту", program);
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    // The collection is looked at without loading it again: the running program has the task at
    // once, not only the file.
    ASSERT_EQ(tasks.Count(), 1);
    EXPECT_EQ(added.out, QString::number(tasks.task(0)->ID) + QLatin1Char('\n'));
    EXPECT_EQ(tasks.task(0)->TEXT_(), QStringLiteral("через_минуту"));
    EXPECT_EQ(program.changes, 1);

    const CommandLineResult refused = run("--add --on-date --date 30.02.2008", program);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("задача не принята: «30.02.2008» — не дата")));
    EXPECT_EQ(run("--remove 77", program).exitCode, 1);
    // Neither the refused add nor the removal of an unknown task counts as a change.
    EXPECT_EQ(program.changes, 1);

    const QString id = added.out.trimmed();
    EXPECT_EQ(run(("--remove " + id.toStdString()).c_str(), program).exitCode, 0);
    EXPECT_EQ(tasks.Count(), 0);
    EXPECT_EQ(program.changes, 2);
    // The removal reached the file too, not just the collection in memory.
    EXPECT_EQ(rows("NOT DELT_"), 0);
    // Refusals travel back in the reply to the command line; the running program must not open a
    // message box for them.
    EXPECT_TRUE(boxes.shown.empty());

    // A request the socket would not take is not sent.
    const std::string huge = "--add --daily --message " + std::string(70000, 'x');
    const CommandLineResult tooLong = run(huge.c_str(), program);
    EXPECT_EQ(tooLong.exitCode, 1);
    EXPECT_TRUE(tooLong.err.contains(QStringLiteral("длиннее 65536 байт")));

    // --list and --next read the file, even with a program running; they
    // ask it only where its checks go on.
    EXPECT_EQ(run("--list", program).exitCode, 0);
    // The five are the accepted add, the refused add, the two removals and this question. The
    // request that was too long is absent, so its size was checked before sending.
    ASSERT_EQ(program.sent.size(), 5u);
    EXPECT_EQ(program.sent.back(), QByteArray("first-minute"));
    // Only a change waits the long answer time; the question waits less, so a
    // stopped program holds up --list for two seconds, not ten.
    EXPECT_EQ(program.timeouts.back(), SingleInstance::QuestionTimeoutMs);
    // The first request was an add. A change gets the long wait, since giving up early would leave
    // its outcome unknown.
    EXPECT_EQ(program.timeouts.front(), SingleInstance::AnswerTimeoutMs);

    // A request nobody took changed nothing (1); one taken but not answered
    // may still be carried out, and says so with its own status (3).
    const struct {
        // The outcome decides the status: 1 where the request certainly changed nothing, 3 where
        // it was taken and may still be carried out.
        InstanceReply::Outcome outcome;
        int exitCode;
        const char* says;
    } silences[] = {
        {InstanceReply::Outcome::NotDelivered, 1, "не отвечает; ничего не изменено"},
        {InstanceReply::Outcome::NotDeliveredOtherUser, 1, "другого пользователя"},
        {InstanceReply::Outcome::NoAnswer, 3, "неизвестно: посмотрите velmora --list"},
        {InstanceReply::Outcome::Unreachable, 1,
         "недоступна для команд: папка /tmp/velmora-7 — не ваша (nobody, uid 65534); ничего не "
         "изменено"},
    };
    for (const auto& c : silences) {
        SCOPED_TRACE(c.says);
        InProcessProgram silent(nullptr, c.outcome);
        // Set in every round, but the text is expected only for Unreachable, where the reply
        // carries the reason.
        silent.why = "папка /tmp/velmora-7 — не ваша (nobody, uid 65534)";
        // An add, a removal and an option change have to report the same outcome alike, so that a
        // script can rely on the status whichever it sent.
        for (const char* line : {"--remove 1", "--add --daily --time 10:00", "--pause 1"}) {
            const CommandLineResult r = run(line, silent);
            EXPECT_EQ(r.exitCode, c.exitCode);
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
            EXPECT_TRUE(r.out.isEmpty());
        }
    }
}

// --pause, --resume and --skip change the task's options in the file, or in
// the running program's collection (which saves them), with the exit
// statuses of --remove; --list and --next show a paused task as paused.
TEST_F(CommandLineTest, PauseResumeAndSkipThroughTheFileAndTheRunningProgram) {
    // Task 1 still has its 09:30 today. Task 2 was due at 09:00 on today's date, so it has no
    // firing left that could be skipped.
    db.exec(insertRow("1, 2, '', '09:30', 1, 0, 0, 'a', ''") +
            insertRow("2, 0, '17.12.2007', '09:00', 1, 0, 0, 'b', ''"));
    ScriptedMessageBoxes boxes;
    clsTasks tasks(db.directory(), clock, boxes);
    tasks.Load();
    InProcessProgram program(&tasks);
    const TaskStore store(db.directory(), clock);
    const OptionsStore options(store);
    // The order matters, as each step starts from the state the last one left. Skipping twice
    // stays with 09:30 and does not move on to the next day; a paused task cannot be skipped, and
    // the skip made before the pause outlasts it.
    const struct {
        const char* line;
        int exitCode;
        const char* says;
    } steps[] = {
        {"--skip 1", 0, ""},
        {"--skip 1", 0, ""},  // already skipped: stays so
        {"--skip 2", 1, "больше не запустится"},
        {"--pause 1", 0, ""},
        {"--pause 1", 0, ""},
        {"--skip 1", 1, "приостановлена"},
        {"--pause 99", 1, "нет задачи с номером 99"},
        {"--resume 1", 0, ""},
        {"--resume x", 2, "«x» - не номер задачи"},
        {"--skip 1 --pause 1", 2, "укажите одно действие"},
    };
    for (RunningProgram* route :
         {static_cast<RunningProgram*>(&none), static_cast<RunningProgram*>(&program)}) {
        SCOPED_TRACE(route == &none ? "through the file" : "through the running program");
        // The second route must start like the first, so the options are reset in the file and
        // then loaded again, because the collection keeps its own copy.
        options.write(1, TaskOptions{});
        tasks.Load();
        for (const auto& step : steps) {
            SCOPED_TRACE(step.line);
            const CommandLineResult r = run(step.line, *route);
            EXPECT_EQ(r.exitCode, step.exitCode) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(step.says))) << r.err.toStdString();
        }
        // After the steps the task is no longer paused, still skips today's 09:30 and remembers
        // the moment it was resumed. The file has to say so on both routes.
        TaskOptions expected;
        expected.skippedFiring = DateTime::fromParts(2007, 12, 17, 9, 30, 0);
        expected.resumed = clock.now();
        EXPECT_EQ(options.read(1), expected);
        EXPECT_EQ(options.read(2), TaskOptions{});
        if (route == &program) {
            // Index 1 is task 1, since the newer task 2 comes first. The program's memory has to
            // agree with the file it saved.
            EXPECT_EQ(tasks.task(1)->OPTIONS(), expected);
        }
    }
    // Two skips, two pauses and one resume, all from the second route. Repeats count although they
    // alter nothing; the three refusals and the two usage errors do not.
    EXPECT_EQ(program.changes, 5);  // the changes taken, repeats included
    EXPECT_TRUE(boxes.shown.empty());

    EXPECT_EQ(run("--pause 1").exitCode, 0);
    const QString list = runReal("--list").out;
    EXPECT_TRUE(list.contains(QStringLiteral("\tОдин раз (приостановлена)\tПриостановлена\n")))
        << list.toStdString();
    // A paused task has no next moment, so its line comes after the firings, with the word in the
    // place of the date. Code that reads --next has to expect a first column that is not a date.
    EXPECT_TRUE(runReal("--next").out.endsWith(QStringLiteral("Приостановлена\t1\ta\n")));
}

TEST_F(CommandLineTest, AddTakesAWarningAheadOfUpToADay) {
    const CommandLineResult added = run("--add --daily --time 10:00 --message m --ahead 15");
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    const TaskStore store(db.directory(), clock);
    EXPECT_EQ(OptionsStore(store).read(added.out.trimmed().toShort()).aheadMinutes, 15);
    // 1441 is one minute more than a day. It is a number and so passes the parser; the range is
    // what refuses it, with status 1.
    const CommandLineResult refused = run("--add --daily --time 10:00 --ahead 1441");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("от 0 до 1440 минут")));
    EXPECT_EQ(run("--list --ahead 5").exitCode, 2);
    // Just the first add left a row: the refused one did not store its task without the warning.
    EXPECT_EQ(rows("1"), 1);
}

TEST_F(CommandLineTest, BadRequestsGetAnErrorAnswer) {
    ScriptedMessageBoxes boxes;
    clsTasks tasks(db.directory(), clock, boxes);
    // Task 5 exists so that a loosely read request such as "remove +5" or "remove 5 5" would
    // really remove it, which the count at the end would show.
    db.exec(insertRow("5, 2, '', '09:00', 1, 0, 0, 'a', ''"));
    tasks.Load();
    int changes = 0;
    TaskRequests requests(tasks, [&] { ++changes; });
    // A request that cannot be read, by its JSON or the type or size of a value, is an invalid
    // request; one that reads well but describes an impossible task is refused as a task.
    // QByteArray is given the length 9 for "remove 5\0" because without it the text would end
    // before the null byte. A space at the end of "first-minute" makes it an unknown request.
    const struct {
        QByteArray line;
        const char* answer;
    } cases[] = {
        {"list", "error неизвестный запрос"},
        {"add", "error неизвестный запрос"},
        {"add ", "error неверный запрос на добавление"},
        {"add {", "error неверный запрос на добавление"},
        {"add []", "error неверный запрос на добавление"},
        {"add {}", "error неверный запрос на добавление"},
        {"add {\"type\":\"2\"}", "error неверный запрос на добавление"},
        {"add {\"type\":2.5}", "error неверный запрос на добавление"},
        {"add {\"type\":2,\"every\":70000}", "error неверный запрос на добавление"},
        {"add {\"type\":2,\"message\":5}", "error неверный запрос на добавление"},
        {"add {\"type\":9}", "error задача не принята: неизвестный тип задачи 9"},
        {"add {\"type\":-1}", "error задача не принята: неизвестный тип задачи -1"},
        {"add {\"type\":1,\"weekday\":9}", "error задача не принята: день недели 9 вне пределов"},
        {"add {\"type\":0,\"date\":\"\"}", "error задача не принята: для этого типа нужна дата"},
        {"remove", "error неизвестный запрос"},
        {"remove ", "error неверный номер задачи"},
        {"remove x", "error неверный номер задачи"},
        {"remove 5 5", "error неверный номер задачи"},
        {"remove 99999", "error неверный номер задачи"},
        {"remove +5", "error неверный номер задачи"},
        {"remove  5", "error неверный номер задачи"},
        {"remove 6", "error нет задачи с номером 6"},
        {QByteArray("remove 5\0", 9), "error неверный номер задачи"},
        {"first-minute", "ok 3407043960"},  // 17.12.2007 09:06
        {"first-minute ", "error неизвестный запрос"},
        {"first-minute 1", "error неизвестный запрос"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const QByteArray answer = requests.answer(c.line);
        // Only the beginning of an error is compared, as more detail may follow. An "ok" answer is
        // compared whole, since another program reads its number.
        EXPECT_TRUE(answer.startsWith(QByteArray(c.answer))) << answer.toStdString();
        if (answer.startsWith("ok")) {
            EXPECT_EQ(answer, QByteArray(c.answer));
        }
    }
    EXPECT_EQ(tasks.Count(), 1);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(rows("1"), 1);

    // Only a whole minute's answer is one.
    EXPECT_EQ(parseFirstMinuteAnswer("ok 3407043960"), DateTime::fromParts(2007, 12, 17, 9, 6, 0));
    // 3407043961 is one second past a whole minute and -60 is negative. The rest lack a number,
    // have something after it, are not plain digits, or, with twenty nines, do not fit in 64 bits.
    for (const char* bad : {"ok 3407043961", "ok -60", "ok", "ok ", "ok 60 ", "ok 1e3",
                            "error неизвестный запрос", "ok 99999999999999999999"})
        EXPECT_FALSE(parseFirstMinuteAnswer(bad)) << bad;
}

// The whole road through the real socket: a request from another thread, as
// from a second process, reaches the program's collection.
TEST_F(CommandLineTest, RequestsTravelThroughTheInstanceSocket) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    ScriptedMessageBoxes boxes;
    clsTasks tasks(db.directory(), clock, boxes);
    tasks.Load();
    // Both instances get the same folder and the same runtime directory, which is how the second
    // finds the first. The temporary directory keeps the test away from a program the user may
    // have running.
    SingleInstance primary(db.directory(), runtime.path());
    ASSERT_EQ(primary.tryBecomePrimary(), SingleInstance::Start::Primary);
    // No change callback is given here; the add below has to work without one.
    TaskRequests requests(tasks, {});
    primary.setRequestHandler([&](const QByteArray& line) { return requests.answer(line); });

    // The second instance is made and used on its own thread, because ask() blocks until the reply
    // comes, while the first needs this thread free to answer.
    auto answer = std::async(std::launch::async, [&] {
        SingleInstance second(db.directory(), runtime.path());
        AddRequest r;
        r.type = TypeDaily;
        r.time = QStringLiteral("10:00");
        r.message = QStringLiteral("строка 1\nстрока 2");
        // Braces evaluate from left to right, so primaryRunning() is asked before the request is
        // sent.
        return std::pair{second.primaryRunning(), second.ask(addRequestLine(r), 5000)};
    });
    // The first instance answers from this thread's event loop. Calling get() at once would stop
    // that loop, and the request would run into its 5000 ms limit. Each round polls without
    // waiting and then handles events for up to 10 ms.
    while (answer.wait_for(0ms) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const auto [running, reply] = answer.get();
    EXPECT_TRUE(running);
    ASSERT_TRUE(reply.answered());
    ASSERT_EQ(tasks.Count(), 1);
    EXPECT_EQ(reply.line, "ok " + QByteArray::number(tasks.task(0)->ID));
    // The request is one line, yet the message contains a line break: it has to survive the way
    // through the socket and is then stored as "\r\n".
    EXPECT_EQ(tasks.task(0)->TEXT_(), QStringLiteral("строка 1\r\nстрока 2"));
}

}  // namespace
}  // namespace velmora
