// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/journaltexts.h"

#include "platform/datetime.h"
#include "platform/linebreaks.h"

#include <QStringBuilder>

namespace velmora {

// Turns a journal entry into Russian display text in two independent parts: what fired, and what
// came of it. Both functions read only the entry and answer the two sync notes first, since those
// carry their content in errorText and not in lines or a command line. For other entries the first
// part joins the balloon lines and the command line, while the second is built from the program's
// result and the origin.
QString journalWhatText(const JournalEntry& entry) {
    if (entry.origin == FiringOrigin::SyncFailed)
        return QStringLiteral("Синхронизация с календарём");
    if (entry.origin == FiringOrigin::SyncConflict)
        return QStringLiteral("Конфликт при синхронизации: задача изменена и здесь, и на сервере");
    QString what = entry.lines;
    if (!entry.commandLine.isEmpty()) {
        // A task that only starts a program has no lines; the break is then left out so that the
        // text does not begin with an empty line.
        if (!what.isEmpty()) what += ProgramLineBreak;
        what += (entry.result == ProgramResult::Held ? QStringLiteral("Программа с сервера: ")
                                                     : QStringLiteral("Запуск: ")) %
                entry.commandLine;
    }
    return what;
}

// Builds the result first, then appends the origin in brackets. A program with PID 42 that exited
// with code 0 after the start-up check gives «Запущена, PID 42; завершилась с кодом 0 (проверка
// при запуске)».
QString journalResultText(const JournalEntry& entry) {
    if (entry.origin == FiringOrigin::SyncFailed)
        return QStringLiteral("Не удалась: ") % entry.errorText;
    if (entry.origin == FiringOrigin::SyncConflict)
        return QStringLiteral("Оставлено с сервера: ") % entry.errorText;
    QString result;
    switch (entry.result) {
        case ProgramResult::None:
            result = QStringLiteral("Показано");
            break;
        case ProgramResult::Started:
            result = QStringLiteral("Запущена, PID ") % QString::number(entry.pid);
            if (entry.exit) {
                result += entry.exit->signaled ? QStringLiteral("; завершена сигналом ") %
                                                     QString::number(entry.exit->code)
                                               : QStringLiteral("; завершилась с кодом ") %
                                                     QString::number(entry.exit->code);
            }
            break;
        case ProgramResult::Refused:
            result = QStringLiteral("Отказ: ") % QString::number(entry.errorNumber) %
                     QLatin1Char(' ') % entry.errorText;
            break;
        case ProgramResult::Failed:
            result = QStringLiteral("Не запущена: ") % QString::number(entry.errorNumber) %
                     QLatin1Char(' ') % entry.errorText;
            break;
        case ProgramResult::Held:
            result = QStringLiteral("Программа с сервера не запущена");
            break;
    }
    // With every origin named and no default, a compiler can warn here when one is added.
    switch (entry.origin) {
        case FiringOrigin::Minute:
            break;
        case FiringOrigin::Startup:
            result += QStringLiteral(" (проверка при запуске)");
            break;
        case FiringOrigin::CatchUp:
            result += QStringLiteral(" (пропущенная минута)");
            break;
        case FiringOrigin::Snoozed:
            result += QStringLiteral(" (после отсрочки)");
            break;
        case FiringOrigin::Warning:
            result += QStringLiteral(" (предупреждение заранее)");
            break;
        case FiringOrigin::Returned:
            result += QStringLiteral(" (повтор, пока не отмечено)");
            break;
        // Replaces the result built above instead of adding to it. The call mid(11) drops the
        // first 11 characters, so it depends on the layout of momentText.
        case FiringOrigin::MarkedDone:
            // The moment the user marked it, not of a check.
            return QStringLiteral("Отмечено в ") % momentText(entry.moment).mid(11);
        case FiringOrigin::SyncFailed:
        case FiringOrigin::SyncConflict:
            break;  // answered above
    }
    return result;
}

}  // namespace velmora
