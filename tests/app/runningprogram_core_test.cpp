// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/runningprogram.h"

#include "qtprinters.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// A running program that gives one answer line to whatever it is asked.
class AnsweringProgram final : public RunningProgram {
  public:
    explicit AnsweringProgram(QByteArray answer) : answer_(std::move(answer)) {}
    bool running() override { return true; }
    InstanceReply ask(const QByteArray&, int) override {
        return {InstanceReply::Outcome::Answered, answer_};
    }

  private:
    QByteArray answer_;
};

enum class Asked { Add, Remove, Pause };

// What the command line says of each answer: a refusal is never reported as
// done, and an answer of the wrong shape (an ID where none is due, none where
// the new task's is) is an error, not a success.
TEST(RunningProgramAnswers, EachAnswerGivesItsStatusAndText) {
    const struct {
        const char* name;
        Asked asked;
        QByteArray answer;
        int exitCode;
        const char* out;
        const char* err;
    } cases[] = {
        {"added prints the new ID", Asked::Add, "ok 7", 0, "7\n", ""},
        {"refused add", Asked::Add, "error время занято", 1, "", "velmora: время занято\n"},
        {"add answered without an ID", Asked::Add, "ok", 1, "",
         "velmora: непонятный ответ запущенной Velmora: ok\n"},
        {"removed prints nothing", Asked::Remove, "ok", 0, "", ""},
        {"remove answered with an ID", Asked::Remove, "ok 7", 1, "",
         "velmora: непонятный ответ запущенной Velmora: ok 7\n"},
        {"refused remove", Asked::Remove, "error нет задачи 7", 1, "", "velmora: нет задачи 7\n"},
        {"paused prints nothing", Asked::Pause, "ok", 0, "", ""},
        {"pause answered with a longer word", Asked::Pause, "okay", 1, "",
         "velmora: непонятный ответ запущенной Velmora: okay\n"},
        {"empty answer", Asked::Pause, "", 1, "",
         "velmora: непонятный ответ запущенной Velmora: \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnsweringProgram program(c.answer);
        AddRequest request;
        request.type = TypeDaily;
        request.time = QStringLiteral("10:00");
        const CommandLineResult r = c.asked == Asked::Add ? askToAdd(program, request)
                                    : c.asked == Asked::Remove
                                        ? askToRemove(program, 7)
                                        : askToChoose(program, TaskChoice::Pause, 7);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out, QString::fromUtf8(c.out));
        EXPECT_EQ(r.err, QString::fromUtf8(c.err));
    }
}

}  // namespace
}  // namespace velmora
