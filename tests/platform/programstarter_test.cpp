/*
 * Tests how a command line is split into words and how PosixProgramStarter runs the result as a
 * detached program. The splitting is checked by a table alone. The starting is checked from
 * outside: a shell script writes its arguments, one environment variable and its session into a
 * temporary folder, and the tests wait for those files and read them back. /proc is searched for
 * children, since start must leave behind neither a running one nor a zombie. Starts that fail are
 * caught as AppError and compared by number and description.
 */
#include "platform/posixprogramstarter.h"

#include "platform/apperror.h"
#include "qtprinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ostream>

namespace velmora {
namespace {

// Blanks separate words and double quotes join them, also in the middle of a word: a"b c"d is the
// one word ab cd. A backslash counts only before a quote, so C:\dir\file stays as it is. An
// unclosed quote runs to the end of the line, and characters special to a shell are ordinary text.
TEST(SplitCommandLine, Table) {
    struct Case {
        const char* line;
        QStringList words;
    };
    const Case cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"gedit", {"gedit"}},
        {"  gedit   a\tb  ", {"gedit", "a", "b"}},
        {"\"/opt/my app/run\" --x", {"/opt/my app/run", "--x"}},
        {"prog \"a b\" c", {"prog", "a b", "c"}},
        {"prog a\"b c\"d", {"prog", "ab cd"}},
        {"prog \"\" x", {"prog", "", "x"}},
        {"prog \\\"q\\\"", {"prog", "\"q\""}},
        {"prog \"say \\\"hi\\\" now\"", {"prog", "say \"hi\" now"}},
        {"prog C:\\dir\\file \\", {"prog", "C:\\dir\\file", "\\"}},
        {"prog \"open to the end", {"prog", "open to the end"}},
        {"prog $HOME ~ * $(id) `id`", {"prog", "$HOME", "~", "*", "$(id)", "`id`"}},
        {"prog ; rm -rf /", {"prog", ";", "rm", "-rf", "/"}},
        {"prog a|b>c&&d", {"prog", "a|b>c&&d"}},
        {"prog \"Привет, мир\"", {"prog", "Привет, мир"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(splitCommandLine(QString::fromUtf8(c.line)), c.words);
    }
}

// Processes whose parent is this test program, from /proc.
QStringList childrenOfThisProcess() {
    QStringList found;
    const QString me = QString::number(::getpid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile f(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
        // Skips a process that ended after the folder was listed.
        if (!f.open(QIODevice::ReadOnly)) continue;
        // Counted from the last ')' because the program's name may contain blanks and parentheses.
        // What follows is the state and then the parent's pid.
        const QString stat = QString::fromLocal8Bit(f.readAll());
        // pid (comm) state ppid ...
        const QStringList rest =
            stat.mid(stat.lastIndexOf(u')') + 2).split(u' ', Qt::SkipEmptyParts);
        // Zombies match as well, and the state in the entry shows which kind of child was left.
        if (rest.size() > 1 && rest[1] == me) found << pid + QStringLiteral(" ") + rest[0];
    }
    return found;
}

// The program runs independently of the test, so its file is polled for, at most 10 s. The script
// renames its finished output to this name, so a file that exists is complete.
bool waitForFile(const QString& path) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!QFile::exists(path)) {
        if (std::chrono::steady_clock::now() > until) return false;
        QThread::msleep(10);
    }
    return true;
}

// Gives each test a fresh folder with the reporting script in it and a starter of its own. No
// event loop is set up, so whatever start has to clean up must be done when it returns.
class ProgramStarterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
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
        // Linux does not execute a file that is open for writing, so it is closed before a test
        // can start it.
        f.close();
        QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner;
        if (executable) p |= QFile::ExeOwner;
        f.setPermissions(p);
    }

    // Gives an empty text for a file that cannot be opened, which then fails the comparison in the
    // test.
    static QString readAll(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Hands the thrown error back as a value for the checks that follow.
    AppError startFailure(const QString& line) {
        try {
            starter.start(line);
        } catch (const AppError& e) {
            return e;
        }
        // A fatal assertion needs a function without a result, so the failure is only recorded and
        // an error numbered 0 returned.
        ADD_FAILURE() << "start did not fail: " << line.toStdString();
        return AppError(0, QString());
    }

    QTemporaryDir dir;
    QString script;
    PosixProgramStarter starter;
};

// Nothing here is given to a shell: $HOME is not replaced, * matches no files, and the ; ends no
// command, so rm and -rf are mere arguments. The escaped quotes stay part of the last word.
TEST_F(ProgramStarterTest, StartsDetachedInItsOwnSessionWithPlainArguments) {
    const QString marker = dir.filePath(QStringLiteral("marker"));
    qputenv("VELMORA_STARTER_PROBE", "desktop");
    starter.start(
        QStringLiteral("\"%1\" \"%2\" \"a b\" $HOME * ; rm -rf \\\"x\\\"").arg(script, marker));
    // The helper was reaped and the program belongs to init: no child is left,
    // neither running nor a zombie.
    EXPECT_EQ(childrenOfThisProcess(), QStringList{});
    // Has to come before both files are read, as the script puts the marker in place last, after
    // the session file.
    ASSERT_TRUE(waitForFile(marker));
    EXPECT_EQ(readAll(marker), QStringLiteral("a b\n$HOME\n*\n;\nrm\n-rf\n\"x\"\nenv=desktop\n"));
    const pid_t sid = readAll(marker + QStringLiteral(".sid")).trimmed().toInt();
    EXPECT_GT(sid, 0);
    // getsid(0) is the session of the test itself, which the program must have left.
    EXPECT_NE(sid, ::getsid(0));
    // Looks again after a pause, in case a child turns up only once the program has ended.
    QThread::msleep(50);
    EXPECT_EQ(childrenOfThisProcess(), QStringList{});
    // The test for PATH expects this variable to be unset.
    qunsetenv("VELMORA_STARTER_PROBE");
}

TEST_F(ProgramStarterTest, FindsTheProgramOnPath) {
    const QByteArray oldPath = qgetenv("PATH");
    // The old value stays at the end, since the script calls cut and mv.
    qputenv("PATH", QFile::encodeName(dir.path()) + ":" + oldPath);
    const QString marker = dir.filePath(QStringLiteral("onpath"));
    starter.start(QStringLiteral("writer.sh \"%1\" one").arg(marker));
    // Put back before the assertion, which may leave the test early.
    qputenv("PATH", oldPath);
    ASSERT_TRUE(waitForFile(marker));
    EXPECT_EQ(readAll(marker), QStringLiteral("one\nenv=\n"));
}

// A missing program and a script with a missing interpreter both give 53. What exists but cannot
// be executed, a plain file or a folder, gives 75, and a line that names no program gives 5.
TEST_F(ProgramStarterTest, FailuresRaiseNumberedErrorsNamingTheProgram) {
    const QString plain = dir.filePath(QStringLiteral("plain.txt"));
    writeFile(plain, "not a program\n", false);
    const QString badInterpreter = dir.filePath(QStringLiteral("bad.sh"));
    writeFile(badInterpreter, "#!/nonexistent/interpreter\n", true);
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const AppError e = startFailure(c.line);
        EXPECT_EQ(e.number(), c.number);
        EXPECT_TRUE(e.description().contains(c.named)) << e.description().toStdString();
        // Also a start that fails must have reaped its helper by the time it throws.
        EXPECT_EQ(childrenOfThisProcess(), QStringList{});
    }
    // The system's reason is part of the description.
    EXPECT_TRUE(startFailure(QStringLiteral("/nonexistent/x"))
                    .description()
                    .contains(QString::fromLocal8Bit(std::strerror(ENOENT))));
}

}  // namespace
}  // namespace velmora
