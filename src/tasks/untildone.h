// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/datetime.h"
#include "tasks/filestamp.h"
#include "tasks/untildonestore.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace velmora {

class TaskStore;
struct TaskOptions;

// How a reminder was marked done.
enum class DoneRoad : std::int16_t {
    Notification = 0,   // «Готово» on the desktop's notification
    BalloonWindow = 1,  // a click on the program's own balloon window
    Journal = 2,        // the journal window's «Отметить выполненным»
    CommandLine = 3,    // velmora --done
    Elsewhere = 4,      // gone from the file by another program's hand
};

// One reminder marked done: its task, its lines, when and how.
struct MarkedDone {
    std::int16_t taskId = 0;
    QString lines;
    DateTime at;
    DoneRoad road = DoneRoad::Notification;

    bool operator==(const MarkedDone&) const = default;
};

// The reminders that come back every few minutes until they are marked done
// (a task whose options ask for it), kept in "tasks.mdb" (UntilDoneStore) so
// that they survive a restart.
//
// A task's firing starts its reminder (in place of the one it had); the
// reminder comes back in the check of every everyMinutes-th minute after the
// one it last showed in, on the user's clock, until it is marked done, until
// its task fires again or for at most a day after the firing. A check that
// comes after a jump of the clock brings it back once, and the count starts
// again from there; after a step back it comes back everyMinutes after the
// check that found the clock behind, not when the clock reaches the old
// minute again. A snooze of its lines holds it until the snoozed reminder
// comes back, and it repeats from there.
//
// A reminder marked done here (any road but Elsewhere) is acknowledged up
// to that moment for the other machines that sync the task (AckStore).
//
// The file is read again when it changed since it was read (velmora --done
// of another process, a restored backup): a check with nothing due reads 4
// bytes of the file. Whoever listens hears of every reminder marked done,
// here or (road Elsewhere) by another program on the same file.
//
// The operations throw AppError of the store; takeDue gives nothing for a
// file that cannot be read (the task list's load reports it).
class UntilDone {
  public:
    explicit UntilDone(const TaskStore& store);
    UntilDone(const UntilDone&) = delete;
    UntilDone& operator=(const UntilDone&) = delete;

    // The task put lines into the balloon of the check at moment; nothing
    // when its options do not ask for returns.
    void fired(std::int16_t taskId, const QString& lines, const TaskOptions& options,
               DateTime moment);
    // The reminders that come back in the check of minute (second 0), the
    // earliest first. quiet: the desktop asks for quiet, and the reminders
    // that are not important are held (quietrule.h) instead of shown.
    std::vector<RepeatingReminder> takeDue(DateTime minute, bool quiet = false);
    // The desktop's quiet ended at minute: the held reminders that are not
    // important come back everyMinutes from it.
    void quietEnded(DateTime minute);
    // The lines of a balloon were snoozed until due: its reminders come back
    // with the snoozed lines and every everyMinutes after them.
    void snoozed(const QString& balloonLines, DateTime due);
    // Marks done the reminders whose lines the balloon has (all of them with
    // no lines); the ones marked, each told to the listeners.
    std::vector<MarkedDone> markDone(const QString& balloonLines, DoneRoad road, DateTime at);
    // Marks done the reminder of one task, if it has one.
    std::optional<MarkedDone> markTaskDone(std::int16_t taskId, DoneRoad road, DateTime at);
    // The repeating reminders as they stand (read again if the file changed).
    const std::vector<RepeatingReminder>& reminders();

    using DoneListener = std::function<void(const MarkedDone&)>;
    // Adds a listener for reminders marked done; listeners are called in the
    // order they were added, from the call that marked them.
    void listen(DoneListener listener) { listeners_.push_back(std::move(listener)); }

  private:
    // Reads the file again when it changed; a reminder that went meanwhile
    // was marked done elsewhere.
    void refresh();
    void written();
    std::vector<MarkedDone> take(const std::vector<std::int64_t>& ids, DoneRoad road, DateTime at);

    const TaskStore& file_;
    UntilDoneStore store_;
    QByteArray path_;
    FileStamp readStamp_;
    bool read_ = false;
    std::vector<RepeatingReminder> all_;
    std::vector<DoneListener> listeners_;
};

}  // namespace velmora
