// SPDX-License-Identifier: GPL-3.0-or-later
#include "scheduler/snoozequeue.h"

#include "platform/apperror.h"
#include "platform/clock.h"
#include "platform/linebreaks.h"
#include "scheduler/balloonlines.h"
#include "tasks/taskstore.h"

#include <QFile>
#include <QStringList>

namespace velmora {

SnoozeQueue::SnoozeQueue(const TaskStore& store, const Clock& clock)
    : store_(store), path_(QFile::encodeName(store.databasePath())), clock_(clock) {}

std::optional<DateTime> SnoozeQueue::snooze(const QString& lines, std::optional<DateTime> until) {
    QStringList kept;
    for (const QString& line : plainLineBreaks(lines).split(QLatin1Char('\n'))) {
        if (!line.startsWith(startLinePrefix()) && line != heldProgramLine()) kept.push_back(line);
    }
    while (!kept.isEmpty() && kept.back().trimmed().isEmpty()) kept.pop_back();
    if (kept.join(QString()).trimmed().isEmpty()) return std::nullopt;
    const DateTime due =
        until.value_or(DateTime::fromMinuteNumber(clock_.now().minuteNumber() + SnoozeMinutes));
    const std::optional<DateTime> was =
        store_.move(due, programLineBreaks(kept.join(QLatin1Char('\n')) + QLatin1Char('\n')));
    if (was && earliest_ && *earliest_ && **earliest_ == *was)
        earliest_.reset();  // the earliest may now be another
    else if (earliest_ && (!*earliest_ || due < **earliest_))
        *earliest_ = due;
    return due;
}

std::vector<QString> SnoozeQueue::takeDue(DateTime moment) {
    const FileStamp now = fileStamp(path_);
    if (earliest_ && now != readStamp_) earliest_.reset();
    if (!earliest_) {
        readStamp_ = now;
        std::vector<SnoozedReminder> all;
        try {
            all = store_.readAll();
        } catch (const AppError&) {
            // A file that cannot be opened or read is the task list's to
            // report (its load says so at start-up); a box at every check
            // would say it again each minute. Tried again at the next check.
            return {};
        }
        earliest_ = all.empty() ? std::nullopt : std::optional<DateTime>(all.front().due);
    }
    if (!*earliest_ || moment < **earliest_) return {};
    std::vector<QString> due;
    for (SnoozedReminder& r : store_.takeDue(moment)) due.push_back(std::move(r.lines));
    // What is left, and when the next one comes: read again at the next check.
    earliest_.reset();
    return due;
}

}  // namespace velmora
