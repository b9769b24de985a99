// SPDX-License-Identifier: GPL-3.0-or-later
#include "ical/calendarimport.h"

#include "platform/apperror.h"
#include "tasks/calendaruidstore.h"
#include "tasks/clstask.h"
#include "tasks/clstasks.h"
#include "tasks/nextrun.h"
#include "tasks/okrule.h"
#include "tasks/repeatrule.h"
#include "tasks/sqlitedb.h"
#include "tasks/taskstore.h"

#include <QSet>
#include <QStringBuilder>

namespace velmora {

namespace {

// Why the task is refused, as the command line's --add says it.
std::optional<QString> refusal(clsTask& task, DateTime firstMinute) {
    const OkVerdict verdict = editorOkVerdict(task);
    if (verdict.dateMissing) return QStringLiteral("нет даты");
    if (verdict.intervalMissing)
        return QStringLiteral("интервал повторения должен быть не меньше 1 минуты");
    // A rule task fires on the days of its rule, at its time (and every N
    // minutes after it on those days).
    bool fires = false;
    if (task.hasRule()) {
        const std::optional<DateTime> date = task.parsedDATE_();
        // A missing date counts as zero here only to keep the sum defined; the test of date below
        // then makes the answer no.
        const DateTime start = DateTime::fromSeconds(date.value_or(DateTime()).seconds() +
                                                     task.parsedTIME_().seconds());
        // With an interval, today's first time may have passed while later repeats are still to
        // come, so the search starts at midnight. For 9:00 every 60 minutes and a first minute of
        // 10:30, today's 9:00 is still found; without the interval it is not.
        const DateTime from = task.CYCL_() == CyclePeriodic ? firstMinute.datePart() : firstMinute;
        fires = date && task.repeatRule()->firstAtOrAfter(start, from).has_value();
    } else {
        fires = nextRun(task, firstMinute).has_value();
    }
    if (!fires) return QStringLiteral("больше не сработает: его время уже прошло");
    return std::nullopt;
}

}  // namespace

void fillFromCalendar(const CalendarTask& from, clsTask& task) {
    task.TYPE_(from.type);
    task.DATE_(from.date);
    task.TIME_(from.time);
    task.CYCL_(from.every > 0 ? CyclePeriodic : CycleOnce);
    task.FREQ_(from.every);
    task.WDAY_(from.weekday);
    task.TEXT_(from.message);
    task.RUNA_(from.program);
    // Set only when there is a rule, so exceptions without one are dropped.
    if (!from.rule.isEmpty()) task.setRule(from.rule, exceptionDatesText(from.exceptions));
    TaskOptions options;
    // A reminder outside the range leaves the default in place. The bounds are tested before the
    // cast, so the narrower type cannot cut the number; addImportedTasks adds the warning for one
    // that is too long.
    if (from.aheadMinutes && *from.aheadMinutes > 0 &&
        *from.aheadMinutes <= TaskOptions::MaxAheadMinutes)
        options.aheadMinutes = static_cast<std::int16_t>(*from.aheadMinutes);
    options.sound = from.sound;
    options.paused = from.paused;
    options.wake = from.wake;
    options.important = from.important;
    if (from.untilDone >= 1 && from.untilDone <= TaskOptions::MaxUntilDoneMinutes)
        options.untilDoneMinutes = from.untilDone;
    task.OPTIONS(options);
}

std::vector<ImportOutcome> addImportedTasks(const TaskStore& store,
                                            const std::vector<ImportEntry>& entries,
                                            DateTime firstMinute) {
    // Made at full size at once, so outcome i belongs to entry i even when the loop skips an entry
    // early.
    std::vector<ImportOutcome> outcomes(entries.size());
    const CalendarUidStore uids(store);
    // The tasks the file holds now, for the UIDs of its own tasks.
    QSet<std::int16_t> present;
    for (const auto& t : readTasks(store)) present.insert(t->ID);
    SqliteDb db = store.open();
    // Everything from here to the commit stands or falls together: an exception on the way leaves
    // the scope without committing, and no task or UID is kept.
    SqliteTransaction transaction(db);
    // Passing false asks for the identity without making one. If it comes back empty, the check
    // for the file's own tasks below is switched off.
    const QString identity = uids.fileIdentity(db, false);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ImportEntry& e = entries[i];
        ImportOutcome& o = outcomes[i];
        if (!e.task) {
            o.notImported = e.notImported;
            continue;
        }
        // Reads through the same connection that record() writes to, so it also sees UIDs added
        // earlier in this loop. If a file holds one UID twice and the first became task 12, the
        // second is skipped and names task 12.
        if (const std::optional<std::int16_t> before = uids.taskOf(db, e.uid)) {
            o.notImported = QStringLiteral("уже импортировано раньше (задача %1)").arg(*before);
            continue;
        }
        // The UID alone is not enough: the task must still be in the file, so one that was
        // exported and later deleted can be brought back by importing it.
        if (const std::optional<std::int16_t> own = ownTaskOfUid(e.uid, identity);
            !identity.isEmpty() && own && present.contains(*own)) {
            o.notImported = QStringLiteral("это задача %1 этого же файла задач").arg(*own);
            continue;
        }
        clsTask task(store.clock());
        fillFromCalendar(*e.task, task);
        if (e.task->aheadMinutes && *e.task->aheadMinutes > TaskOptions::MaxAheadMinutes)
            o.warnings << QStringLiteral(
                              "напоминание за %1 мин. не перенесено: Velmora напоминает "
                              "заранее не больше чем за сутки")
                              .arg(*e.task->aheadMinutes);
        // Must come before refusal(), which searches the rule for a date; here the user gets the
        // rule's own error instead of being told that the time has passed.
        if (task.hasRule() && !task.repeatRule()->ok()) {
            o.notImported =
                QStringLiteral("правило повторения не принято: ") % task.repeatRule()->error();
            continue;
        }
        if (const std::optional<QString> why = refusal(task, firstMinute)) {
            o.notImported = *why;
            continue;
        }
        o.id = store.insert(db, task);
        // Recorded in the same transaction as the task, so that neither is stored without the
        // other and the next import recognises the event.
        uids.record(db, e.uid, *o.id);
    }
    transaction.commit();
    return outcomes;
}

ImportCounts importCounts(const std::vector<ImportOutcome>& outcomes) {
    ImportCounts c;
    // The ID alone decides which counter grows, so the two always add up to the number of
    // outcomes: IDs 5, none and 6 give 2 added and 1 not imported.
    for (const ImportOutcome& o : outcomes) (o.id ? c.added : c.notImported) += 1;
    return c;
}

QString importReport(const std::vector<ImportEntry>& entries,
                     const std::vector<ImportOutcome>& outcomes) {
    QString text;
    // Stops at the shorter list, so lists of different lengths are never read past their end.
    for (std::size_t i = 0; i < entries.size() && i < outcomes.size(); ++i) {
        const ImportEntry& e = entries[i];
        const ImportOutcome& o = outcomes[i];
        text += QString::number(i + 1) % QStringLiteral(". «") % e.title % QStringLiteral("»: ");
        if (o.id)
            text += QStringLiteral("добавлена задача %1").arg(*o.id);
        else
            text += QStringLiteral("пропущено — ") % o.notImported;
        // The reader's warnings come before those of the import, and they are shown for skipped
        // events as well as for added ones.
        const QStringList more = e.warnings + o.warnings;
        if (!more.isEmpty()) text += QStringLiteral("; ") % more.join(QStringLiteral("; "));
        text += QLatin1Char('\n');
    }
    const ImportCounts c = importCounts(outcomes);
    text += QStringLiteral("Событий в файле: %1, добавлено задач: %2, пропущено: %3\n")
                .arg(outcomes.size())
                .arg(c.added)
                .arg(c.notImported);
    return text;
}

}  // namespace velmora
