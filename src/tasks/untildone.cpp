// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/untildone.h"

#include "platform/apperror.h"
#include "tasks/ackstore.h"
#include "tasks/quietrule.h"
#include "tasks/taskoptions.h"
#include "tasks/taskstore.h"

#include <QFile>

#include <algorithm>

namespace velmora {

namespace {

// Keeps the repeating reminders in memory as a mirror of their database table and moves each one's
// next return as checks, snoozes and the end of quiet come in. The public operations first refresh
// the mirror from the file, then change the store and end with written(), which records the file's
// new stamp. That order matters: stamping without a refresh before it would hide another program's
// changes. Marking done goes through take(), which also acknowledges the tasks and tells the
// listeners.
DateTime minutesAfter(DateTime minute, std::int16_t minutes) {
    return DateTime::fromMinuteNumber(minute.minuteNumber() + minutes);
}

}  // namespace

UntilDone::UntilDone(const TaskStore& store)
    : file_(store), store_(store), path_(QFile::encodeName(store.databasePath())) {}

void UntilDone::refresh() {
    // The stamp is taken before the rows are read, so a change made during the read leaves a newer
    // stamp on the file and causes another read next time. If the read throws, the mirror and its
    // stamp stay as they were.
    const FileStamp now = fileStamp(path_);
    if (read_ && now == readStamp_) return;
    std::vector<RepeatingReminder> fresh = store_.readAll();
    if (read_) {
        // What went from the file meanwhile was marked done elsewhere
        // (velmora --done); a reminder put in place of another is not.
        for (const RepeatingReminder& r : all_) {
            const bool kept = std::any_of(fresh.begin(), fresh.end(), [&](const auto& f) {
                return f.id == r.id || f.taskId == r.taskId;
            });
            if (kept) continue;
            // The deleted row leaves no time behind, so the planned next return stands in for the
            // moment.
            const MarkedDone done{r.taskId, r.lines, r.next, DoneRoad::Elsewhere};
            for (const DoneListener& l : listeners_) l(done);
        }
    }
    all_ = std::move(fresh);
    readStamp_ = now;
    read_ = true;
}

void UntilDone::written() {
    // Our own write is no news at the next refresh.
    readStamp_ = fileStamp(path_);
}

const std::vector<RepeatingReminder>& UntilDone::reminders() {
    refresh();
    return all_;
}

void UntilDone::fired(std::int16_t taskId, const QString& lines, const TaskOptions& options,
                      DateTime moment) {
    if (options.untilDoneMinutes <= 0 || lines.trimmed().isEmpty()) return;
    refresh();
    RepeatingReminder r;
    r.taskId = taskId;
    r.lines = lines;
    r.everyMinutes = std::min(options.untilDoneMinutes, TaskOptions::MaxUntilDoneMinutes);
    r.shown = moment.minuteStart();
    // Counted from the start of the minute: fired at 10:02:30 with 5 minutes, it was shown at
    // 10:02 and returns at 10:07.
    r.next = minutesAfter(r.shown, r.everyMinutes);
    r.ends = DateTime::fromSeconds(moment.seconds() + SecondsPerDay);
    r.sound = options.sound;
    r.important = options.important;
    r.id = store_.put(r);
    written();
    std::erase_if(all_, [&](const RepeatingReminder& o) { return o.taskId == taskId; });
    all_.push_back(std::move(r));
    // The sort is stable, so the new reminder, added last and with the highest ID, stays behind
    // others due in the same minute, as the store's ORDER BY would put it.
    std::stable_sort(all_.begin(), all_.end(),
                     [](const auto& a, const auto& b) { return a.next < b.next; });
}

std::vector<RepeatingReminder> UntilDone::takeDue(DateTime minute, bool quiet) {
    try {
        refresh();
    } catch (const AppError&) {
        return {};
    }
    std::vector<RepeatingReminder> due;
    std::vector<RepeatingReminder> moved;
    std::vector<std::int64_t> over;
    for (RepeatingReminder& r : all_) {
        // The end keeps the seconds of the firing: one fired at 10:00:20 can still return in the
        // next day's 10:00 check and is over at 10:01.
        if (minute >= r.ends) {
            over.push_back(r.id);
            continue;
        }
        // Counted from this check, not from the missed return: with 5 minutes, a return due at
        // 10:07 and a check at 10:20, the following one is 10:25.
        const DateTime following = minutesAfter(minute, r.everyMinutes);
        if (minute < r.shown) {
            // The clock went back: the count starts again from now.
            r.shown = minute;
            r.next = following;
            moved.push_back(r);
            continue;
        }
        if (r.next > minute) continue;
        // One return however many intervals a jump of the clock passed over.
        r.next = following;
        r.shown = minute;
        moved.push_back(r);
        // A reminder held by quiet has been moved on already, so it waits a full interval before
        // it is considered again.
        if (reminderWay(r.important, quiet, r.sound, true).repeats) due.push_back(r);
    }
    if (moved.empty() && over.empty()) return due;
    store_.setNext(moved);
    // Expired reminders bypass take(): they are neither acknowledged nor reported to the listeners
    // as done.
    store_.remove(over);
    written();
    std::erase_if(all_, [&](const RepeatingReminder& r) {
        return std::find(over.begin(), over.end(), r.id) != over.end();
    });
    std::stable_sort(all_.begin(), all_.end(),
                     [](const auto& a, const auto& b) { return a.next < b.next; });
    return due;
}

void UntilDone::quietEnded(DateTime minute) {
    refresh();
    std::vector<RepeatingReminder> moved;
    for (RepeatingReminder& r : all_) {
        if (r.important) continue;
        // Every reminder that is not important is rescheduled, whether or not it came due during
        // the quiet.
        r.next = minutesAfter(minute.minuteStart(), r.everyMinutes);
        moved.push_back(r);
    }
    if (moved.empty()) return;
    store_.setNext(moved);
    written();
}

void UntilDone::snoozed(const QString& balloonLines, DateTime due) {
    refresh();
    std::vector<RepeatingReminder> moved;
    for (RepeatingReminder& r : all_) {
        if (!balloonHasLines(balloonLines, r.lines)) continue;
        r.next = minutesAfter(due.minuteStart(), r.everyMinutes);
        // The snooze may reach past the day's end: the returns go on from it.
        if (r.next > r.ends) r.ends = DateTime::fromSeconds(due.seconds() + SecondsPerDay);
        moved.push_back(r);
    }
    if (moved.empty()) return;
    store_.setNext(moved);
    written();
}

std::vector<MarkedDone> UntilDone::take(const std::vector<std::int64_t>& ids, DoneRoad road,
                                        DateTime at) {
    std::vector<MarkedDone> done;
    if (ids.empty()) return done;
    // The store returns just the rows it still found, so a reminder that another program removed
    // first is not reported from here.
    for (const RepeatingReminder& r : store_.remove(ids))
        done.push_back({r.taskId, r.lines, at, road});
    // Marked done by another program on this file: that one acknowledged it.
    if (road != DoneRoad::Elsewhere) {
        std::vector<std::int16_t> tasks;
        for (const MarkedDone& d : done) tasks.push_back(d.taskId);
        AckStore(file_).acknowledge(tasks, at);
    }
    written();
    // Erases by the requested IDs rather than by what was removed, so rows already gone from the
    // file leave the mirror too.
    std::erase_if(all_, [&](const RepeatingReminder& r) {
        return std::find(ids.begin(), ids.end(), r.id) != ids.end();
    });
    // Listeners come last, when file and mirror no longer hold the reminders they are told about.
    for (const MarkedDone& d : done)
        for (const DoneListener& l : listeners_) l(d);
    return done;
}

std::vector<MarkedDone> UntilDone::markDone(const QString& balloonLines, DoneRoad road,
                                            DateTime at) {
    refresh();
    std::vector<std::int64_t> ids;
    for (const RepeatingReminder& r : all_)
        if (balloonLines.isNull() || balloonHasLines(balloonLines, r.lines)) ids.push_back(r.id);
    return take(ids, road, at);
}

std::optional<MarkedDone> UntilDone::markTaskDone(std::int16_t taskId, DoneRoad road, DateTime at) {
    refresh();
    std::vector<std::int64_t> ids;
    for (const RepeatingReminder& r : all_)
        if (r.taskId == taskId) ids.push_back(r.id);
    std::vector<MarkedDone> done = take(ids, road, at);
    if (done.empty()) return std::nullopt;
    return done.front();
}

}  // namespace velmora
