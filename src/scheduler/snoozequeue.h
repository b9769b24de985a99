// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/datetime.h"
#include "tasks/filestamp.h"
#include "tasks/snoozestore.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

#include <optional>
#include <vector>

namespace velmora {

class Clock;
class TaskStore;

// The reminders the user put off, kept in "tasks.mdb" (SnoozeStore) so that
// they come back after a restart too. A snoozed balloon comes back in the
// check of the minute SnoozeMinutes after the minute it was snoozed in, or
// in the first check after that when none ran then; once.
//
// The file is read at the first check, then when the earliest reminder is
// due or the file changed since it was read (a snooze of another program for
// the same file, a restored backup: its change counter or stat(2) differs),
// so a check with nothing due reads 4 bytes of the file and allocates nothing. snooze throws
// AppError, and so does takeDue when the due reminders cannot be taken out; a file that cannot be
// read at all gives nothing (the task list's load reports it) and is read again at the next check.
class SnoozeQueue {
  public:
    static constexpr int SnoozeMinutes = 10;

    SnoozeQueue(const TaskStore& store, const Clock& clock);
    SnoozeQueue(const SnoozeQueue&) = delete;
    SnoozeQueue& operator=(const SnoozeQueue&) = delete;

    // Puts the lines of a balloon off until SnoozeMinutes from now and
    // returns the minute they come back; nothing when there is nothing to
    // keep. Line breaks may be "\n" or "\r\n"; they are kept as a task's
    // message is, each line ending with "\r\n". The «Старт: …» lines of the
    // programs a check started are left out: a snoozed reminder starts no
    // program. Blank lines ask for nothing. The same lines snoozed again
    // before they came back are moved, not kept twice (a snooze pressed
    // twice on one notification).
    // due: the minute they come back instead (a choice of the journal window
    // or of the balloon's actions, snoozechoice.h).
    std::optional<DateTime> snooze(const QString& lines,
                                   std::optional<DateTime> due = std::nullopt);
    // The lines due at or before moment, earliest first, taken out of the
    // queue.
    std::vector<QString> takeDue(DateTime moment);

  private:
    SnoozeStore store_;
    QByteArray path_;
    FileStamp readStamp_;
    const Clock& clock_;
    // The earliest due minute in the file, once read; nullopt before.
    std::optional<std::optional<DateTime>> earliest_;
};

}  // namespace velmora
