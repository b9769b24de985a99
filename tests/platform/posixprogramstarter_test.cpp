// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posixprogramstarter.h"

#include "platform/apperror.h"
#include "qtprinters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <ostream>
#include <utility>
#include <vector>

namespace velmora {
namespace {

// Processes whose parent is this test program, from /proc.
QStringList childrenOfThisProcess() {
    QStringList found;
    const QString me = QString::number(::getpid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile f(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
        // A process may end between the listing and this open; it is skipped.
        if (!f.open(QIODevice::ReadOnly)) continue;
        // The name in parentheses may itself hold blanks or a ')', so the fields are counted from
        // the last one. For "42 (a) b) Z 7" rest[0] is the state Z and rest[1] the parent 7.
        const QString stat = QString::fromLocal8Bit(f.readAll());
        // pid (comm) state ppid ...
        const QStringList rest =
            stat.mid(stat.lastIndexOf(u')') + 2).split(u' ', Qt::SkipEmptyParts);
        // A zombie still has its parent here and counts as a child. The state is kept in the entry
        // so that a failed expectation tells a zombie (Z) from a running program.
        if (rest.size() > 1 && rest[1] == me) found << pid + QStringLiteral(" ") + rest[0];
    }
    return found;
}

// Looks every 10 ms for at most 10 s, because a started program works on after start has returned.
// The existence of the file only proves its content complete where the writer renames a finished
// file into place.
bool waitForFile(const QString& path) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!QFile::exists(path)) {
        if (std::chrono::steady_clock::now() > until) return false;
        QThread::msleep(10);
    }
    return true;
}

// Starts real programs and observes them from two sides: by the files they leave in dir, and by
// the ends the starter reports into the list. Reports arrive only while a test runs the event
// loop.
class ProgramStarterTest : public ::testing::Test {
  protected:
    // The ends of started programs are seen in an event loop.
    static void SetUpTestSuite() {
        // QCoreApplication keeps references to argc and argv, so they have to live as long as the
        // application, which serves the whole suite.
        static int argc = 1;
        static char name[] = "programstarter_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Records each report as it comes, without looking at whether the pid is known, so the
        // tests can find a wrong or repeated one.
        starter.ended = [this](std::int64_t pid, ProgramExit exit) {
            ends.emplace_back(pid, exit);
        };
        script = dir.filePath(QStringLiteral("writer.sh"));
        // Writes its arguments, one variable of its environment and its
        // session to a file named by its first argument; the file appears last.
        writeFile(script,
                  "#!/bin/sh\n"
                  "out=\"$1\"; shift\n"
                  "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.tmp\"\n"
                  "printf 'env=%s\\n' \"$VELMORA_STARTER_PROBE\" >> \"$out.tmp\"\n"
                  "cut -d' ' -f6 /proc/$$/stat > \"$out.sid\"\n"
                  "mv \"$out.tmp\" \"$out\"\n",
                  true);
    }

    static void writeFile(const QString& path, const char* text, bool executable) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        // Closed before anything runs it: Linux refuses to execute a file that is still open for
        // writing.
        f.close();
        QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner;
        // Without this bit the system refuses to execute the file, which the failure test relies
        // on for its plain text file.
        if (executable) p |= QFile::ExeOwner;
        f.setPermissions(p);
    }

    // A file that cannot be opened reads as an empty text, so the comparison in the test fails
    // instead of this helper.
    static QString readAll(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Turns the exception into a value, so that a table of failing lines can be checked in one
    // loop.
    AppError startFailure(const QString& line) {
        try {
            starter.start(line);
        } catch (const AppError& e) {
            return e;
        }
        // The fatal assertions return without a value and cannot be used here. The failure is
        // noted, and the caller goes on with an error numbered 0.
        ADD_FAILURE() << "start did not fail: " << line.toStdString();
        return AppError(0, QString());
    }

    // Runs the event loop until every program this test started has ended
    // and been reaped (at most 10 s): no child is left, running or a zombie.
    void TearDown() override {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!childrenOfThisProcess().isEmpty() && std::chrono::steady_clock::now() < until) {
            // The ends are handled in the event loop, so sleeping alone would leave the zombies in
            // place until the deadline.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        // Compared with an empty list, rather than asked whether it is empty, so that a failure
        // prints the children left over.
        EXPECT_EQ(childrenOfThisProcess(), QStringList{});
    }

    // Runs the event loop until count ends have been reported (at most 10 s).
    void waitForEnds(std::size_t count) {
        // Running out of time is no failure in itself; the caller has to check how many ends came.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (ends.size() < count && std::chrono::steady_clock::now() < until) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
    }

    // Declared before the starter, so the folder is removed only after the starter is gone.
    QTemporaryDir dir;
    QString script;
    PosixProgramStarter starter;
    // A list and not a map, since a second report for the same pid must stay visible.
    std::vector<std::pair<std::int64_t, ProgramExit>> ends;
};

// Quotes and backslashes keep their content literal, so $HOME, * and ; reach the program as they
// stand. The unquoted ~root is the one word that is expanded, to /root.
TEST_F(ProgramStarterTest, StartsDetachedInItsOwnSessionWithPlainArguments) {
    const QString marker = dir.filePath(QStringLiteral("marker"));
    qputenv("VELMORA_STARTER_PROBE", "desktop");
    const std::int64_t pid = starter.start(
        QStringLiteral("\"%1\" '%2' \"a b\" '$HOME' \\* ';' \\\"x\\\" ~root").arg(script, marker));
    EXPECT_GT(pid, 0);
    ASSERT_TRUE(waitForFile(marker));
    EXPECT_EQ(readAll(marker), QStringLiteral("a b\n$HOME\n*\n;\n\"x\"\n/root\nenv=desktop\n"));
    // The script writes this file before it renames the marker into place, so it is complete once
    // the marker exists.
    const pid_t sid = readAll(marker + QStringLiteral(".sid")).trimmed().toInt();
    EXPECT_GT(sid, 0);
    EXPECT_NE(sid, ::getsid(0));
    EXPECT_EQ(sid, pid);  // the program leads its own session
    // Removed again, because the test for PATH expects the variable to be unset.
    qunsetenv("VELMORA_STARTER_PROBE");
}

TEST_F(ProgramStarterTest, ReportsEachProgramsEndOnceWithItsStatusOrSignal) {
    const std::int64_t exits = starter.start(QStringLiteral("sh -c 'exit 3'"));
    const std::int64_t killed = starter.start(QStringLiteral("sh -c 'kill -TERM $$'"));
    const std::int64_t fine = starter.start(QStringLiteral("true"));
    // Nothing is reported from inside start, only from the event loop.
    EXPECT_TRUE(ends.empty());
    waitForEnds(3);
    // One more round after the third end gives a repeated report the chance to arrive before the
    // count is checked.
    QCoreApplication::processEvents();
    std::map<std::int64_t, ProgramExit> seen;
    // emplace reports false for a pid that is already in the map, that is, for a program reported
    // twice.
    for (const auto& [pid, exit] : ends) EXPECT_TRUE(seen.emplace(pid, exit).second) << pid;
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_EQ(seen[exits], (ProgramExit{false, 3}));
    EXPECT_EQ(seen[killed], (ProgramExit{true, SIGTERM}));
    EXPECT_EQ(seen[fine], (ProgramExit{false, 0}));
    EXPECT_EQ(childrenOfThisProcess(), QStringList{});
}

// Where SIGCHLD is ignored the system reaps the program itself: its end is
// not known, nothing is reported, and the watch goes quietly.
TEST_F(ProgramStarterTest, AProgramReapedByTheSystemIsForgottenQuietly) {
    struct sigaction ign {};
    struct sigaction old {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    // Set before the start: with SIGCHLD ignored, a child that ends leaves no zombie and no status
    // to collect.
    sigaction(SIGCHLD, &ign, &old);
    starter.start(QStringLiteral("true"));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits without running the event loop, so the program is already gone when the starter first
    // gets to handle its end.
    while (!childrenOfThisProcess().isEmpty() && std::chrono::steady_clock::now() < until)
        QThread::msleep(5);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Put back before the test ends, since other tests need the exit status that an ignored
    // SIGCHLD discards.
    sigaction(SIGCHLD, &old, nullptr);
    EXPECT_TRUE(ends.empty());
}

// Restores a signal mask, two dispositions and closes a descriptor.
struct ParentState {
    sigset_t oldMask{};
    struct sigaction oldUsr2 {};
    struct sigaction oldPipe {};
    // Stays -1 if the open fails, which the test catches before it starts anything.
    int extraFd = -1;

    // Blocked signals and ignored signals both survive exec, so a program would inherit them
    // unless the starter resets them. Two signals are blocked and two others ignored, to tell the
    // two cases apart in the status.
    ParentState() {
        sigset_t block;
        sigemptyset(&block);
        sigaddset(&block, SIGUSR1);
        sigaddset(&block, SIGALRM);
        pthread_sigmask(SIG_BLOCK, &block, &oldMask);
        struct sigaction ign {};
        ign.sa_handler = SIG_IGN;
        sigaction(SIGUSR2, &ign, &oldUsr2);
        sigaction(SIGPIPE, &ign, &oldPipe);
        // Without close-on-exec, as a library might leave one.
        extraFd = ::open("/dev/null", O_RDONLY);
    }
    ~ParentState() {
        ::close(extraFd);
        sigaction(SIGUSR2, &oldUsr2, nullptr);
        sigaction(SIGPIPE, &oldPipe, nullptr);
        // Sets the whole former mask. Merely unblocking the two signals would also unblock one
        // that was blocked before.
        pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    }
};

TEST_F(ProgramStarterTest, TheProgramStartsWithDefaultSignalsAndOnlyTheStandardDescriptors) {
    const QString report = dir.filePath(QStringLiteral("state"));
    {
        // The state only has to hold while the programs are started, so the block ends before
        // their files are awaited.
        ParentState blockedIgnoredAndOpen;
        // A number up to 2 would pass the check below even if the program had inherited it.
        ASSERT_GT(blockedIgnoredAndOpen.extraFd, 2);
        // cp reports the state it was started with (a shell would clear the
        // mask); the shell lists its descriptors with a command that writes
        // its file itself, since a redirection would open descriptors in it.
        starter.start(QStringLiteral("cp /proc/self/status '%1.status'").arg(report));
        // The word after the command text becomes $0, here the path of the report. The list is
        // renamed when finished, so a waiting test never reads half of it. arg replaces only %
        // with a digit and leaves the %f for find.
        starter.start(QStringLiteral("sh -c 'find /proc/$$/fd -mindepth 1 -fprintf \"$0.tmp\" "
                                     "\"%f\\n\"; mv \"$0.tmp\" \"$0\"' '%1'")
                          .arg(report));
    }
    ASSERT_TRUE(waitForFile(report));
    ASSERT_TRUE(waitForFile(report + QStringLiteral(".status")));
    // cp writes straight to its final name, so the file can exist before its content does; the
    // pause gives it time to fill.
    QThread::msleep(50);
    const QString status = readAll(report + QStringLiteral(".status"));
    EXPECT_TRUE(status.contains(QStringLiteral("\nSigBlk:\t0000000000000000\n")))
        << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("\nSigIgn:\t0000000000000000\n")))
        << status.toStdString();
    const QStringList lines = readAll(report).split(u'\n', Qt::SkipEmptyParts);
    // Without a line the loop below would pass with nothing checked.
    EXPECT_FALSE(lines.isEmpty());
    for (const QString& fd : lines) EXPECT_LE(fd.toInt(), 2) << "descriptor " << fd.toStdString();
}

TEST_F(ProgramStarterTest, FindsTheProgramOnPath) {
    const QByteArray oldPath = qgetenv("PATH");
    // The folder goes in front and the old value stays behind it, because the script itself needs
    // cut and mv from there.
    qputenv("PATH", QFile::encodeName(dir.path()) + ":" + oldPath);
    const QString marker = dir.filePath(QStringLiteral("onpath"));
    starter.start(QStringLiteral("writer.sh \"%1\" one").arg(marker));
    // Restored before the assertion, which could otherwise leave the test with the changed PATH in
    // force.
    qputenv("PATH", oldPath);
    ASSERT_TRUE(waitForFile(marker));
    EXPECT_EQ(readAll(marker), QStringLiteral("one\nenv=\n"));
}

TEST_F(ProgramStarterTest, FailuresRaiseNumberedErrorsNamingTheProgram) {
    const QString plain = dir.filePath(QStringLiteral("plain.txt"));
    writeFile(plain, "not a program\n", false);
    const QString badInterpreter = dir.filePath(QStringLiteral("bad.sh"));
    writeFile(badInterpreter, "#!/nonexistent/interpreter\n", true);
    const QString refusedMarker = dir.filePath(QStringLiteral("refused"));
    struct Case {
        QString line;
        std::int32_t number;
        QString named;
    };
    const Case cases[] = {
        {QStringLiteral("/nonexistent/velmora-nothing --flag"), 53,
         QStringLiteral("/nonexistent/velmora-nothing")},
        {QStringLiteral("velmora-no-such-program-on-path"), 53,
         QStringLiteral("velmora-no-such-program-on-path")},
        {badInterpreter, 53, badInterpreter},
        {plain, 75, plain},
        {dir.path(), 75, dir.path()},
        {QStringLiteral("   "), 5, QString()},
        {QStringLiteral("\"\" arg"), 5, QString()},
        // Refused before anything starts: the script would write its marker.
        {QStringLiteral("%1 %2 | cat").arg(script, refusedMarker), 93, QStringLiteral("«|»")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const AppError e = startFailure(c.line);
        EXPECT_EQ(e.number(), c.number);
        EXPECT_TRUE(e.description().contains(c.named)) << e.description().toStdString();
        EXPECT_EQ(childrenOfThisProcess(), QStringList{});
    }
    QThread::msleep(50);
    EXPECT_FALSE(QFile::exists(refusedMarker));
    // The system's reason is part of the description, in Russian whatever
    // the machine's language.
    EXPECT_TRUE(startFailure(QStringLiteral("/nonexistent/x"))
                    .description()
                    .contains(QStringLiteral("(нет такого файла или папки)")));
}

}  // namespace
}  // namespace velmora
