// SPDX-License-Identifier: GPL-3.0-or-later
// --export and --import through the task file and through the running program.
#include "app/calendarcommands.h"

#include "app/singleinstance.h"
#include "app/taskrequests.h"
#include "fakes.h"
#include "tasks/clstask.h"
#include "tasks/clstasks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace velmora {
namespace {

// The result with all it prints on the standard output as out.
CommandLineResult printed(CommandLineResult r) {
    // The text of outUtf8 goes in front of what out already holds, and outUtf8 is then emptied so
    // the same text is not held twice. A test can compare out alone, whichever of the two fields a
    // command filled.
    r.out.prepend(QString::fromStdString(r.outUtf8));
    r.outUtf8.clear();
    return r;
}

using testing::ManualClock;
using testing::ScriptedMessageBoxes;
using testing::TempDatabase;

// With running() false a command works on the task file itself; ask() exists because the interface
// demands it, and its default reply carries nothing a test relies on.
class NoProgram final : public RunningProgram {
  public:
    bool running() override { return false; }
    InstanceReply ask(const QByteArray&, int) override { return {}; }
};

// A running program whose collection answers in this process, as the real
// one does behind its socket.
class InProcessProgram final : public RunningProgram {
  public:
    // The callback captures this to count changes, so the object has to stay where it was built.
    // The collection is used by reference and must outlive it.
    explicit InProcessProgram(clsTasks& tasks) : requests_(tasks, [this] { ++changes; }) {}
    bool running() override { return true; }
    InstanceReply ask(const QByteArray& request, int) override {
        // Recorded before silent is looked at, so a request that gets no answer is in sent as
        // well.
        sent.push_back(request);
        // A silent program takes the request but leaves the collection untouched, the case a
        // command cannot tell from work done without a reply.
        if (silent) return {InstanceReply::Outcome::NoAnswer, {}};
        return {InstanceReply::Outcome::Answered, requests_.answer(request)};
    }
    std::vector<QByteArray> sent;
    int changes = 0;
    bool silent = false;

  private:
    TaskRequests requests_;
};

class CalendarCommandsTest : public ::testing::Test {
  protected:
    // Parses, then runs against the folder of the given database, so one test can export from one
    // task file and import into another. A result that parsing already settled, such as a usage
    // error, comes back unchanged.
    CommandLineResult run(QStringList arguments, const TempDatabase& in, RunningProgram& program) {
        const auto parsed = parseCommandLine(arguments);
        if (const auto* done = std::get_if<CommandLineResult>(&parsed)) return *done;
        const CommandLineContext context{in.directory(), clock, program};
        return printed(runCommand(std::get<Command>(parsed), context));
    }
    CommandLineResult run(const QStringList& arguments, const TempDatabase& in) {
        return run(arguments, in, none);
    }
    QString file(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    void write(const QString& path, const QByteArray& bytes) {
        // ASSERT in a helper returns from the helper only: after a failed write the calling test
        // is marked failed but goes on.
        ASSERT_TRUE(testing::writeFileBytes(path, bytes));
    }
    // --list without its last column, which counts from now.
    QStringList listed(const TempDatabase& in) {
        const CommandLineResult r = run({QStringLiteral("--list")}, in);
        QStringList rows = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Fields 1 to 3 are when, what and how often. Field 0, the ID, is dropped too, because a
        // second database may number the same tasks differently.
        for (QString& row : rows) row = row.section(QLatin1Char('\t'), 1, 3);
        return rows;
    }

    QTemporaryDir dir;
    TempDatabase db;
    // The import target, separate from db, so tasks found here can only have come through the
    // calendar file.
    TempDatabase other;
    ManualClock clock;  // 17.12.2007 09:05:40, a Monday
    NoProgram none;
};

// One row for each of the four task types. Rows shorter than 12 words are filled up with null
// pointers. The first message holds a semicolon, a comma and a line break, which iCalendar text
// has to escape; words stay separate because messages and program lines contain spaces.
const char* const Adds[][12] = {
    {"--add", "--on-date", "--date", "24.12.2007", "--time", "18:00", "--message",
     "Ёлка; \"ура\", да\nвторая строка"},
    {"--add", "--on-weekday", "--weekday", "5", "--time", "09:00", "--every", "30", "--message",
     "Отчёт"},
    {"--add", "--daily", "--time", "07:30", "--message", "Зарядка"},
    {"--add", "--from-date", "--date", "01.01.2008", "--time", "08:00", "--every", "15", "--run",
     "backup --all"},
};

// Taking the array by reference keeps its length of 12 in the type, so the loop covers the whole
// row and the null fillers have to be skipped.
QStringList argumentsOf(const char* const (&line)[12]) {
    QStringList a;
    for (const char* w : line)
        if (w) a << QString::fromUtf8(w);
    return a;
}

TEST_F(CalendarCommandsTest, ExportedTasksImportAsTheSameTasks) {
    for (const auto& add : Adds) ASSERT_EQ(run(argumentsOf(add), db).exitCode, 0);
    const CommandLineResult exported = run({"--export", file("all.ics")}, db);
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    EXPECT_EQ(exported.out, QStringLiteral("Выгружено задач: 4 в %1\n").arg(file("all.ics")));

    const CommandLineResult imported =
        run({"--import", file("all.ics"), "--import-programs"}, other);
    ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    // Only the end is compared, since lines about single events may come before the totals.
    EXPECT_TRUE(imported.out.endsWith(
        QStringLiteral("Событий в файле: 4, добавлено задач: 4, пропущено: 0\n")))
        << imported.out.toStdString();
    // Rows are compared in order as well as in content, so the import also has to leave the tasks
    // in the order --list showed them in the source.
    EXPECT_EQ(listed(other), listed(db));

    // Without --import-programs the program is shown, not kept.
    TempDatabase third;
    const CommandLineResult plain = run({"--import", file("all.ics")}, third);
    EXPECT_TRUE(plain.out.contains(QStringLiteral("программа «backup --all» не перенесена")));
    EXPECT_FALSE(listed(third).join('\n').contains(QStringLiteral("backup")));

    // Some tasks only, to standard output.
    const QString firstId = run({"--list"}, db).out.section('\t', 0, 0);
    // "-" in the place of the path sends the calendar to standard output, and firstId, the text
    // before the first tab of --list, limits it to one task.
    const CommandLineResult one = run({"--export", "-", firstId}, db);
    EXPECT_EQ(one.exitCode, 0);
    EXPECT_EQ(one.out.count(QStringLiteral("BEGIN:VEVENT")), 1);
    // An ID that no task has is status 1, a failed action, and not status 2, bad usage.
    EXPECT_EQ(run({"--export", "-", "777"}, db).exitCode, 1);
}

TEST_F(CalendarCommandsTest, ImportGoesThroughTheRunningProgram) {
    ScriptedMessageBoxes boxes;
    // Opened on the same folder that run() is given, as a running program would be, so file and
    // collection describe the same tasks.
    clsTasks tasks(db.directory(), clock, boxes);
    tasks.Load();
    InProcessProgram program(tasks);
    // Enough long events for several requests.
    QByteArray ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\n";
    // The summaries alone come to 120 × 1000 = 120,000 bytes, too much for one request, so the
    // import has to split the events over several.
    for (int i = 0; i < 120; ++i)
        ics += "BEGIN:VEVENT\r\nUID:e" + QByteArray::number(i) + "\r\nDTSTART:20080101T0900" +
               "00\r\nSUMMARY:" + QByteArray(1000, 'x') + "\r\nEND:VEVENT\r\n";
    ics +=
        "BEGIN:VEVENT\r\nUID:past\r\nDTSTART:20070101T090000\r\nSUMMARY:Прошлое\r\nEND:VEVENT\r\n";
    ics += "END:VCALENDAR\r\n";
    write(file("many.ics"), ics);

    const CommandLineResult r = run({"--import", file("many.ics")}, db, program);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_GT(program.sent.size(), 1u);
    for (const QByteArray& line : program.sent) EXPECT_LT(line.size(), SingleInstance::MaxRequest);
    EXPECT_EQ(tasks.Count(), 120);
    // The change callback runs once per request, however many tasks that request adds.
    EXPECT_EQ(program.changes, static_cast<int>(program.sent.size()));
    EXPECT_TRUE(r.out.contains(QStringLiteral("121. «Прошлое»: пропущено — больше не сработает")));
    EXPECT_TRUE(r.out.endsWith(
        QStringLiteral("Событий в файле: 121, добавлено задач: 120, пропущено: 1\n")));

    // The same file again: the 120 events already taken and the one in the past make 121 skipped,
    // and the collection stays at 120.
    const CommandLineResult again = run({"--import", file("many.ics")}, db, program);
    EXPECT_TRUE(again.out.contains(QStringLiteral("добавлено задач: 0, пропущено: 121")));
    EXPECT_EQ(tasks.Count(), 120);

    // The next file has an event not imported before, so there is something to send. A request
    // taken but not answered may have been carried out, hence status 3.
    program.silent = true;
    write(file("one.ics"),
          "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:n\r\nDTSTART:20080101T090000\r\n"
          "SUMMARY:n\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    EXPECT_EQ(run({"--import", file("one.ics")}, db, program).exitCode, 3);
}

TEST_F(CalendarCommandsTest, ABadFileChangesNothing) {
    // The first event is complete and only the second is cut off. Even the complete one must not
    // be added: the file is taken whole or not at all.
    write(file("cut.ics"),
          "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:a\r\nDTSTART:20080101T090000\r\n"
          "SUMMARY:a\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:b\r\n");
    write(file("text.ics"), "это не календарь\n");
    QFile huge(file("huge.ics"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    huge.write("BEGIN:VCALENDAR\r\n");
    // Growing the file gives it 50 MB without writing them. It still begins like a calendar, so
    // the refusal has to come from its size.
    ASSERT_TRUE(huge.resize(50 * 1024 * 1024));
    huge.close();
    // Taken before the imports and compared byte for byte after them, which would also show a
    // change that --list does not.
    const QByteArray before = testing::fileBytes(db.path());
    ASSERT_TRUE(QDir().mkpath(file("folder.ics")));
    // Each says why in Russian, whatever the machine's language.
    const std::pair<const char*, const char*> files[] = {
        {"cut.ics", "обрывается"},
        {"text.ics", "не начинается с BEGIN:VCALENDAR"},
        {"huge.ics", "больше 16 МБ"},
        {"missing.ics", "(нет такого файла или папки)"},
        {"folder.ics", "(это папка, а не файл)"}};
    for (const auto& [name, why] : files) {
        SCOPED_TRACE(name);
        const CommandLineResult r = run({"--import", file(name)}, db);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.endsWith(QStringLiteral("; ничего не изменено\n")))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(why))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    EXPECT_EQ(testing::fileBytes(db.path()), before);
    // Written: a folder in the file's place.
    const CommandLineResult toFolder = run({"--export", file("folder.ics")}, db);
    EXPECT_EQ(toFolder.exitCode, 1);
    EXPECT_TRUE(toFolder.err.contains(QStringLiteral("(это папка, а не файл)")))
        << toFolder.err.toStdString();
    // --import-programs only qualifies --import; alone it names no action and is bad usage.
    EXPECT_EQ(run({"--import-programs"}, db).exitCode, 2);
}

}  // namespace
}  // namespace velmora
