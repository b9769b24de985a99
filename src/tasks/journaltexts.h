// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tasks/journalentry.h"

#include <QString>

namespace velmora {

// The texts of a journal entry as the command line and the journal window
// show them.

// The moment of an entry is momentTextWithSeconds (platform/datetime.h).
// What the firing did: its balloon lines, then «Запуск: » and the command
// line for a task with a program («Программа с сервера: » for one held);
// "\r\n" between lines. A note of the sync says what it is of.
QString journalWhatText(const JournalEntry& entry);
// What came of it: «Показано», or for a program «Запущена, PID n» (with how
// it ended once that is known), «Отказ: » or «Не запущена: » with the error's
// number and text, «Программа с сервера не запущена»; then the check it came
// from when not the minute check. For the sync's notes: «Не удалась: » and
// the reason, «Оставлено с сервера: » and the fields.
QString journalResultText(const JournalEntry& entry);

}  // namespace velmora
