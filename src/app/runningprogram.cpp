// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/runningprogram.h"

#include "app/singleinstance.h"

#include <QStringBuilder>

namespace velmora {

namespace {

// The exit status of a request whose outcome is unknown.
constexpr int UnknownOutcome = 3;

// An answer of the running program: "ok[ ...]" or "error TEXT".
CommandLineResult fromAnswer(const InstanceReply& reply, bool printId) {
    using Outcome = InstanceReply::Outcome;
    // The undelivered outcomes are sorted out first because the request was not written to the
    // socket, so these messages can promise that nothing changed.
    if (reply.outcome == Outcome::NotDeliveredOtherUser)
        return commandFailure(
            QStringLiteral("папку задач обслуживает другая Velmora (другого пользователя или "
                           "открытая под другим путём); ничего не изменено"));
    // Here reply.line is not an answer but the reason why no socket path could be made.
    if (reply.outcome == Outcome::Unreachable)
        return commandFailure(
            QStringLiteral("запущенная Velmora этой папки задач недоступна для команд: ") %
            QString::fromUtf8(reply.line) % QStringLiteral("; ничего не изменено"));
    if (reply.outcome == Outcome::NotDelivered)
        return commandFailure(QStringLiteral("запущенная Velmora не отвечает; ничего не изменено"));
    // The request may already have been written, so it could have been carried out. A status of
    // its own keeps scripts from taking this for a plain failure and adding a task twice.
    if (reply.outcome == Outcome::NoAnswer)
        return {UnknownOutcome,
                {},
                QStringLiteral("velmora: запущенная Velmora приняла команду, но не ответила "
                               "вовремя; выполнена ли она, неизвестно: посмотрите velmora "
                               "--list, прежде чем повторять\n")};
    const QByteArray& answer = reply.line;
    if (answer.startsWith("error ")) return commandFailure(QString::fromUtf8(answer.mid(6)));
    if (answer == "ok" && !printId) return {0, {}, {}};
    // With printId, "ok 12" prints "12" and a line break. A bare "ok" then falls through as
    // unintelligible, as does "ok 12" when no ID is expected.
    if (answer.startsWith("ok ") && printId)
        return {0, QString::fromUtf8(answer.mid(3)) % QLatin1Char('\n'), {}};
    return commandFailure(QStringLiteral("непонятный ответ запущенной Velmora: ") %
                          QString::fromUtf8(answer));
}

}  // namespace

std::optional<DateTime> askFirstMinute(RunningProgram& program) {
    const InstanceReply reply =
        program.ask(firstMinuteRequestLine(), SingleInstance::QuestionTimeoutMs);
    // The line is parsed only when answered, since an unreachable program's reply carries an error
    // text there.
    if (!reply.answered()) return std::nullopt;
    return parseFirstMinuteAnswer(reply.line);
}

CommandLineResult askToAdd(RunningProgram& program, const AddRequest& request) {
    const QByteArray line = addRequestLine(request);
    // The limit counts bytes without the line break: 65536 still pass, because the receiver peeks
    // one byte more. A longer line would be dropped there unanswered and reported as an unknown
    // outcome.
    if (line.size() > SingleInstance::MaxRequest)
        return commandFailure(QStringLiteral("сообщение и программа вместе длиннее %1 байт")
                                  .arg(SingleInstance::MaxRequest));
    return fromAnswer(program.ask(line, SingleInstance::AnswerTimeoutMs), true);
}

CommandLineResult askToChoose(RunningProgram& program, TaskChoice choice, std::int16_t id) {
    return fromAnswer(program.ask(choiceRequestLine(choice, id), SingleInstance::AnswerTimeoutMs),
                      false);
}

CommandLineResult askToRemove(RunningProgram& program, std::int16_t id) {
    return fromAnswer(program.ask(removeRequestLine(id), SingleInstance::AnswerTimeoutMs), false);
}

}  // namespace velmora
