// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the command line prints: its help and the --list, --next and
// --history tables.
#include "platform/datetime.h"
#include "tasks/clstasks.h"
#include "tasks/journalentry.h"
#include "tasks/nextrun.h"
#include "tasks/snoozestore.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class clsTask;

// The next minute at or after a moment in which the check fires a task, and
// whether that check fires it in its catch-up.
using NextRunFunction = std::function<std::optional<NextFiring>(clsTask&, DateTime)>;

// The help text; tasksFile: the task file this program uses.
QString commandLineHelp(const QString& tasksFile);

// One line a task: ID, the list's three column texts, the next run from the
// minute from on ("dd.MM.yyyy HH:mm", "Больше не запустится" or, for a paused
// task, "Приостановлена"), separated by tabs.
// wakeProblems: what keeps a wake from working (wakeProblems), said after
// the next run of each task that wakes the computer.
QString taskListText(const Tasks& tasks, DateTime from, const NextRunFunction& nextRun,
                     const QStringList& wakeProblems = {});
// The next count firings of all tasks from the minute from on, merged in time
// order and, within one minute, in the order that minute's balloon lists them:
// the tasks its catch-up fires first, then the snoozed reminders (one already
// due, at from), then the minute's own tasks, each in the order the check
// walks them. Per line: the time, the ID ("-" for a snoozed reminder) and the
// message or the reminder's lines, separated by tabs. Then one line for each
// paused task: "Приостановлена", its ID and its message.
QString nextFiringsText(const Tasks& tasks, int count, DateTime from,
                        const NextRunFunction& nextRun,
                        const std::vector<SnoozedReminder>& snoozed = {});
// Those lines without the paused tasks' lines at their end.
QString firingLinesText(const Tasks& tasks, int count, DateTime from,
                        const NextRunFunction& nextRun,
                        const std::vector<SnoozedReminder>& snoozed = {});

// One line a journal entry, in the given order: «dd.MM.yyyy HH:mm:ss», the
// task's ID, what it did and what came of it, separated by tabs.
QString historyText(const std::vector<JournalEntry>& entries);

}  // namespace velmora
