// SPDX-License-Identifier: GPL-3.0-or-later
#include "ical/calendarexport.h"

#include "tasks/calendaruidstore.h"
#include "tasks/clstask.h"
#include "tasks/repeatrule.h"
#include "tasks/sqlitedb.h"
#include "tasks/taskstore.h"

namespace velmora {

// Turns stored tasks into what a calendar file needs: plain values and a lasting UID for each. An
// export first collects the UIDs of all tasks over one database connection, then pairs each with
// its task's values and hands the list to the writer. The UID of an imported event wins over one
// made from the file's identity, so a task goes out under the name it came in with.
CalendarTask calendarTaskOf(clsTask& task) {
    CalendarTask t;
    t.type = task.TYPE_();
    t.date = task.DATE_();
    t.time = task.TIME_();
    // The stored interval counts only for a periodic task. 0 stands for a one-off, and
    // fillFromCalendar reads it back as such.
    t.every = task.CYCL_() == CyclePeriodic ? task.FREQ_() : std::int16_t{0};
    t.weekday = task.WDAY_();
    t.message = task.TEXT_();
    t.program = task.RUNA_();
    if (t.type == TypeDaily) t.date.clear();
    if (task.OPTIONS().aheadMinutes > 0) t.aheadMinutes = task.OPTIONS().aheadMinutes;
    t.sound = task.OPTIONS().sound;
    t.paused = task.OPTIONS().paused;
    t.wake = task.OPTIONS().wake;
    t.important = task.OPTIONS().important;
    t.untilDone = task.OPTIONS().untilDoneMinutes;
    if (task.hasRule()) {
        t.rule = task.RULE_();
        // An exception is a day; the event leaves out that day's occurrence.
        const std::optional<DateTime> time = parseDateText(t.time);
        // Adds the task's time to each excepted day, so that it names the occurrence itself:
        // 05.01.2027 with a time of 9:05 becomes 05.01.2027 9:05. A time that cannot be read
        // counts as midnight.
        for (const DateTime d : task.repeatRule()->exceptionDates())
            t.exceptions.push_back(
                DateTime::fromSeconds(d.datePart().seconds() + (time ? time->seconds() : 0)));
    }
    return t;
}

QHash<std::int16_t, QString> taskUids(const TaskStore& store, const Tasks& tasks) {
    SqliteDb db = store.open();
    const CalendarUidStore uids(store);
    const QHash<std::int16_t, QString> imported = uids.uidsByTask(db);
    const QString identity = uids.fileIdentity(db);
    QHash<std::int16_t, QString> out;
    for (const auto& t : tasks)
        out.insert(t->ID, imported.value(t->ID, ownTaskUid(identity, t->ID)));
    return out;
}

WrittenCalendar exportTasks(const TaskStore& store, const Tasks& tasks, DateTime today,
                            std::time_t now) {
    const QHash<std::int16_t, QString> uids = taskUids(store, tasks);
    std::vector<ExportedTask> out;
    out.reserve(tasks.size());
    for (const auto& t : tasks) out.push_back({t->ID, uids.value(t->ID), calendarTaskOf(*t)});
    return writeCalendar(out, today, now);
}

}  // namespace velmora
