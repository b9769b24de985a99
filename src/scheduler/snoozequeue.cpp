// SPDX-License-Identifier: GPL-3.0-or-later
#include "scheduler/snoozequeue.h"

#include "platform/apperror.h"
#include "platform/clock.h"
#include "platform/linebreaks.h"

namespace velmora {

SnoozeQueue::SnoozeQueue(const TaskStore& store, const Clock& clock)
    : store_(store), clock_(clock) {}

void SnoozeQueue::snooze(const QString& lines) {
    const QString kept = plainLineBreaks(withoutTrailingBreaks(lines));
    if (kept.trimmed().isEmpty()) return;
    const DateTime due = DateTime::fromMinuteNumber(clock_.now().minuteNumber() + SnoozeMinutes);
    store_.add(due, programLineBreaks(kept + QLatin1Char('\n')));
    if (earliest_ && (!*earliest_ || due < **earliest_)) *earliest_ = due;
}

std::vector<QString> SnoozeQueue::takeDue(DateTime moment) {
    if (!earliest_) {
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
