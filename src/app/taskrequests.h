// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/requestformat.h"
#include "tasks/clstask.h"
#include "tasks/taskchoice.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace velmora {

class AppError;
class TaskStore;
class clsTasks;

// Writes the request into task (a fresh one) and says in Russian why it is
// refused, or returns nothing when it is accepted: the task editor's OK rule,
// a time text that must be a time of day (the editor would quietly save
// an unreadable time as 00:00; a script's typo must not become a midnight
// task), and nothing that would never fire: a time with seconds (checks come
// at second 0), a date with a time of day, a weekday task without its
// weekday, or a task whose next run from firstMinute (the first minute still
// to check) is none. A repeat rule (a from-date task's only) must be one
// that can be read; a rule that never fires again is refused with its first
// occurrence and the minute it was asked from.
std::optional<QString> fillTask(const AddRequest& request, clsTask& task, DateTime firstMinute);

// An error as the command line and the socket report it: "ошибка N: description".
QString describeError(const AppError& error);

// Serves the add and remove requests of later starts on the running
// program's collection. Answers:
//   "add {...}"  -> "ok ID" or "error TEXT"
//   "remove ID"  -> "ok" or "error TEXT"
//   "pause ID", "resume ID", "skip ID", "unskip ID" -> "ok" or "error TEXT"
//     (applyTaskChoice on the collection's task, saved; no re-reading)
//   "import [...]" -> "ok [...]" or "error TEXT" (ical/importrequest.h)
//   "first-minute" -> "ok SECONDS" (firstMinuteAnswer)
//   anything else -> "error TEXT"
// After a change the collection is read again and changed() runs (the
// program refreshes its open list there), so the next check sees it. No box
// is shown while the asker waits: when that reading stops at a row it cannot
// read, the collection keeps what it read, as at start-up, the answer goes
// out, and then the error box says that the change was made and which tasks
// are left out until the row is mended. firstMinute tells the program's first
// minute still to check (its minute gate's); without it, that of a program
// started now.
class TaskRequests {
  public:
    TaskRequests(clsTasks& tasks, std::function<void()> changed,
                 std::function<DateTime()> firstMinute = {});

    QByteArray answer(const QByteArray& line);

  private:
    QByteArray add(QByteArrayView json);
    QByteArray remove(QByteArrayView id);
    QByteArray choose(TaskChoice choice, QByteArrayView id);
    QByteArray import(QByteArrayView json);
    void reload(const QString& done);

    DateTime firstMinute() const;

    clsTasks& tasks_;
    std::function<void()> changed_;
    std::function<DateTime()> firstMinute_;
    QObject boxesLater_;  // the context of the boxes shown after answering
};

}  // namespace velmora
