// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile program lines never reach wordexp in this process: the word rules
// refuse the known forms here, and whatever gets past them is expanded in a
// child under limits, whose crash, assertion, assignment or flood of words
// comes back as an error while this process, its environment and the next
// start go on.
#include "platform/commandchild.h"

#include "platform/posixprogramstarter.h"
#include "qtprinters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace velmora {
namespace {

struct Hostile {
    const char* name;
    const char* line;
};

// The forms that crashed or changed the tray program through wordexp.
const Hostile HostileLines[] = {
    {"length_with_a_word_asserts", "echo ${#x-}"},
    {"arithmetic_quoted_in_a_default", "echo ${x:-'$(())'}"},
    {"old_arithmetic_quoted_in_a_default", "echo ${x:-'$[]'}"},
    {"error_if_unset_quoted_in_a_default", "echo ${x:-'${X?}'}"},
    {"assignment_quoted_in_a_default", "true ${x:-'${VELMORA_Y=injected}'}"},
    {"assignment_with_colon_quoted_in_a_default", "true ${x:-'${VELMORA_Y:=injected}'}"},
};

class CommandChildTest : public ::testing::TestWithParam<Hostile> {
  protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "commandchild_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ::unsetenv("VELMORA_Y");
    }

    // A start after the hostile one: its program runs and writes its file.
    void expectTheNextStartRuns() {
        const QString out = dir.filePath(QStringLiteral("next"));
        starter.start(QStringLiteral("touch ") + out);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!QFile::exists(out) && std::chrono::steady_clock::now() < until) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
        EXPECT_TRUE(QFile::exists(out)) << "the next program did not run";
    }

    QTemporaryDir dir;
    PosixProgramStarter starter;
};

TEST_P(CommandChildTest, TheStartRefusesTheLineAndTheNextStartRuns) {
    const QString line = QString::fromUtf8(GetParam().line);
    try {
        starter.start(line);
        ADD_FAILURE() << "started";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), errnum::RefusedCommandLine) << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(line)) << e.description().toStdString();
    }
    EXPECT_EQ(std::getenv("VELMORA_Y"), nullptr);
    expectTheNextStartRuns();
}

TEST_P(CommandChildTest, TheCheckGivesTheErrorTheStartWouldGive) {
    const QString line = QString::fromUtf8(GetParam().line);
    const std::optional<AppError> error = commandLineError(line);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number(), errnum::RefusedCommandLine);
    EXPECT_EQ(std::getenv("VELMORA_Y"), nullptr);
}

// Past the word rules, straight to wordexp in the child: whatever it does
// there, this process goes on and learns it as an error, and an assignment
// reaches neither this process nor the program.
TEST_P(CommandChildTest, TheChildAloneKeepsWordexpAwayFromThisProcess) {
    const QByteArray line = GetParam().line;
    try {
        const ExpansionOutcome out = expandLineInChild(line, false, expansionLimits());
        // glibc may read some forms after all: then as words, never as a
        // change of this process.
        EXPECT_GT(out.words, 0);
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), errnum::RefusedCommandLine) << e.description().toStdString();
    }
    EXPECT_EQ(std::getenv("VELMORA_Y"), nullptr);
    expectTheNextStartRuns();
}

INSTANTIATE_TEST_SUITE_P(Lines, CommandChildTest, testing::ValuesIn(HostileLines),
                         [](const testing::TestParamInfo<Hostile>& info) {
                             return std::string(info.param.name);
                         });

class CommandChildLimitsTest : public CommandChildTest {};

TEST_F(CommandChildLimitsTest, AnAssignmentNeverReachesTheStartedProgram) {
    // The child expands, then executes: the program sees the environment as
    // it was before the expansion.
    const QString out = dir.filePath(QStringLiteral("env"));
    const QByteArray line = "sh -c 'echo \"[$VELMORA_Y]\" > " + QFile::encodeName(out) +
                            "' ${x:-'${VELMORA_Y=injected}'}";
    const ExpansionOutcome started = expandLineInChild(line, true, expansionLimits());
    EXPECT_GT(started.pid, 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (QFile(out).size() == 0 && std::chrono::steady_clock::now() < until) QThread::msleep(5);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[]\n"));
    EXPECT_EQ(std::getenv("VELMORA_Y"), nullptr);
    int status = 0;
    ::waitpid(static_cast<pid_t>(started.pid), &status, 0);
}

TEST_F(CommandChildLimitsTest, APatternOfTooManyWordsIsRefusedNamingTheLimit) {
    // 12 x 12 files under two levels: with the program's, 145 words.
    for (int i = 0; i < 12; ++i) {
        const QString sub = dir.filePath(QStringLiteral("d%1").arg(i));
        ASSERT_TRUE(QDir().mkpath(sub));
        for (int j = 0; j < 12; ++j) {
            QFile f(sub + QStringLiteral("/f%1").arg(j));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    ExpansionLimits limits = expansionLimits();
    limits.maxWords = 100;
    const QByteArray pattern = "ls " + QFile::encodeName(dir.path()) + "/*/*";
    try {
        expandLineInChild(pattern, true, limits);
        ADD_FAILURE() << "started";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), errnum::RefusedCommandLine);
        EXPECT_TRUE(e.description().contains(QStringLiteral("145 слов, больше 100")))
            << e.description().toStdString();
    }
    limits.maxWords = 145;
    EXPECT_EQ(expandLineInChild(pattern, false, limits).words, 145);
    expectTheNextStartRuns();
}

TEST_F(CommandChildLimitsTest, ALineThatReadsIsNoError) {
    EXPECT_EQ(commandLineError(QStringLiteral("notify-send 'Привет мир' ~/x")), std::nullopt);
    // Whether the program exists is the start's question, not the line's.
    EXPECT_EQ(commandLineError(QStringLiteral("/nonexistent/velmora-nothing")), std::nullopt);
    const std::optional<AppError> blank = commandLineError(QStringLiteral("  "));
    ASSERT_TRUE(blank.has_value());
    EXPECT_EQ(blank->number(), errnum::InvalidCall);
}

}  // namespace
}  // namespace velmora
