// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/journaltexts.h"

#include "qtprinters.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// What a firing did and what came of it, as the journal window and
// --history show them: each result and each origin says its own words.
TEST(JournalTexts, WhatAndResultOfEachKindOfEntry) {
    // Fills pid, error number and error text whatever the result is, so the expected strings also
    // show that a text leaves out the fields that do not belong to its result: "Показано" must not
    // mention PID 4242 or the reason.
    const auto make = [](ProgramResult result, FiringOrigin origin) {
        JournalEntry e;
        e.taskId = 7;
        e.lines = QStringLiteral("Позвонить\r\nмаме");
        e.origin = origin;
        e.result = result;
        // Without a program there is no command line, and journalWhatText is then expected to give
        // the lines alone.
        if (result != ProgramResult::None) e.commandLine = QStringLiteral("backup --all");
        e.pid = 4242;
        e.errorNumber = result == ProgramResult::Refused ? 93 : 53;
        e.errorText = QStringLiteral("причина");
        return e;
    };
    // The sync's notes: no lines, their text in errorText.
    const auto syncNote = [](FiringOrigin origin, std::int16_t task, const char* text) {
        // The result is left at its default for both kinds of note, so the origin has to decide
        // the wording.
        JournalEntry e;
        e.taskId = task;
        e.origin = origin;
        e.errorText = QString::fromUtf8(text);
        return e;
    };
    const struct {
        const char* what;
        JournalEntry entry;
        QString result;
    } cases[] = {
        {"shown", make(ProgramResult::None, FiringOrigin::Minute), QStringLiteral("Показано")},
        {"started, running", make(ProgramResult::Started, FiringOrigin::Minute),
         QStringLiteral("Запущена, PID 4242")},
        {"refused line", make(ProgramResult::Refused, FiringOrigin::Minute),
         QStringLiteral("Отказ: 93 причина")},
        {"failed start", make(ProgramResult::Failed, FiringOrigin::Minute),
         QStringLiteral("Не запущена: 53 причина")},
        {"start-up check", make(ProgramResult::None, FiringOrigin::Startup),
         QStringLiteral("Показано (проверка при запуске)")},
        {"caught up", make(ProgramResult::None, FiringOrigin::CatchUp),
         QStringLiteral("Показано (пропущенная минута)")},
        {"snoozed", make(ProgramResult::None, FiringOrigin::Snoozed),
         QStringLiteral("Показано (после отсрочки)")},
        {"warning ahead", make(ProgramResult::None, FiringOrigin::Warning),
         QStringLiteral("Показано (предупреждение заранее)")},
        {"a program held from the server", make(ProgramResult::Held, FiringOrigin::Minute),
         QStringLiteral("Программа с сервера не запущена")},
        {"a failed sync", syncNote(FiringOrigin::SyncFailed, 0, "сервер не отвечает"),
         QStringLiteral("Не удалась: сервер не отвечает")},
        {"a conflict", syncNote(FiringOrigin::SyncConflict, 7, "дата, время"),
         QStringLiteral("Оставлено с сервера: дата, время")},
    };
    for (const auto& c : cases) {
        // Adds the case's name to a failure message, since the assertion is the same line for each
        // row.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(journalResultText(c.entry), c.result);
    }
    // Joins three parts in a fixed order: the start with its PID, how the program ended, and the
    // note on the origin last in brackets.
    JournalEntry ended = make(ProgramResult::Started, FiringOrigin::Snoozed);
    ended.exit = ProgramExit{false, 3};
    EXPECT_EQ(journalResultText(ended),
              QStringLiteral("Запущена, PID 4242; завершилась с кодом 3 (после отсрочки)"));
    // The flag alone changes the wording: false with 3 reads as an exit code, true with 9 as a
    // signal.
    ended.exit = ProgramExit{true, 9};
    EXPECT_EQ(journalResultText(ended),
              QStringLiteral("Запущена, PID 4242; завершена сигналом 9 (после отсрочки)"));
    // The lines keep their own CRLF, and one more CRLF leads to the command. Neither the end nor
    // the snoozed origin shows up here.
    EXPECT_EQ(journalWhatText(ended), QStringLiteral("Позвонить\r\nмаме\r\nЗапуск: backup --all"));
    EXPECT_EQ(journalWhatText(make(ProgramResult::None, FiringOrigin::Minute)),
              QStringLiteral("Позвонить\r\nмаме"));
    // A held program was not started, so its command gets another label than "Запуск".
    EXPECT_EQ(journalWhatText(make(ProgramResult::Held, FiringOrigin::Minute)),
              QStringLiteral("Позвонить\r\nмаме\r\nПрограмма с сервера: backup --all"));
    // The note's text, x, belongs to the result column and must not appear here.
    EXPECT_EQ(journalWhatText(syncNote(FiringOrigin::SyncFailed, 0, "x")),
              QStringLiteral("Синхронизация с календарём"));
    // Just the beginning is pinned down, so what follows it may change without breaking this test.
    EXPECT_TRUE(journalWhatText(syncNote(FiringOrigin::SyncConflict, 7, "x"))
                    .startsWith(QStringLiteral("Конфликт при синхронизации")));
}

}  // namespace
}  // namespace velmora
