// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/runcommand.h"

#include "app/calendarcommands.h"
#include "app/commandoutput.h"
#include "app/listingoutput.h"
#include "app/synccommands.h"
#include "app/taskrequests.h"
#include "platform/apperror.h"
#include "platform/clock.h"
#include "platform/clockgaps.h"
#include "platform/linebreaks.h"
#include "tasks/ackstore.h"
#include "tasks/clstask.h"
#include "tasks/clstasks.h"
#include "tasks/journalstore.h"
#include "tasks/nextrun.h"
#include "tasks/snoozechoice.h"
#include "tasks/snoozestore.h"
#include "tasks/taskchoice.h"
#include "tasks/taskstore.h"
#include "tasks/untildone.h"
#include "tasks/weekdaynames.h"
#include "words/agenda.h"
#include "words/quickphrase.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringBuilder>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

namespace velmora {

namespace {

using Kind = Command::Kind;

// The first minute still to check for the folder: the running program's, as
// its minute gate tells it (after the clock went back it checks nothing
// until it passes the last minute checked); with none running, that of a
// program started now, whose start-up check covers the current minute. Of a
// running program that does not tell, what the zone's rules let one know:
// that it ran through the hour the clock now shows again; it is taken as one
// started now otherwise, and the warning says so.
DateTime firstMinute(const CommandLineContext& c, QString& warning) {
    const DateTime now = c.clock.now();
    if (!c.program.running()) return firstMinuteOfNewStart(now);
    if (const std::optional<DateTime> minute = askFirstMinute(c.program)) return *minute;
    warning = QStringLiteral(
        "velmora: запущенная Velmora не сказала, с какой минуты проверяет задачи; "
        "следующие запуски посчитаны по часам и правилам часового пояса\n");
    std::optional<DateTime> lastChecked;
    if (const std::optional<DateTime> until =
            c.shownTwiceUntil ? c.shownTwiceUntil() : std::nullopt)
        lastChecked = DateTime::fromSeconds(until->seconds() - 60);
    return firstMinuteToCheck(now, lastChecked);
}

// The helper asked at most once per command.
constexpr int WakeProbeMs = 2000;

CommandLineResult listTasks(const TaskStore& store, const CommandLineContext& c) {
    QString warning;
    const DateTime from = firstMinute(c, warning);
    TaskListWriter list(
        from, c.nextRun,
        [&c] {
            return velmora::wakeProblems(c.wakeHelper,
                                         c.wakeHelper.isEmpty()
                                             ? WakeCapability::Unknown
                                             : probeWakeHelper(c.wakeHelper, WakeProbeMs),
                                         c.wakeRtcFile);
        },
        c.print);
    // Room for the whole table at once when it is kept: its lines are about
    // as long as the rows, and room not written to costs no memory, while
    // growing the text step by step copies it and touches its pages again.
    list.text().reserve(c.print ? (1 << 16) + 4096
                                : static_cast<std::size_t>(std::max<qint64>(
                                      QFileInfo(store.databasePath()).size() * 2, 1 << 16)));
    clsTask row(c.clock);
    try {
        store.readEach(row, [&list](clsTask& t, const TaskRowTexts& texts) { list.add(t, texts); });
    } catch (...) {
        // What was printed is followed by the lines of the rows before the
        // one that failed, then the error.
        if (c.print) (void)list.take();
        throw;
    }
    return {0, {}, warning, list.take()};
}

CommandLineResult wakeStatus(const CommandLineContext& c) {
    const WakeCapability capability = c.wakeHelper.isEmpty()
                                          ? WakeCapability::Unknown
                                          : probeWakeHelper(c.wakeHelper, WakeProbeMs);
    const QStringList problems = wakeProblems(c.wakeHelper, capability, c.wakeRtcFile);
    QString out = QStringLiteral("Программа velmora-wake: ") %
                  (c.wakeHelper.isEmpty() ? noWakeHelperText() : c.wakeHelper) % QLatin1Char('\n');
    out += QStringLiteral("Право CAP_WAKE_ALARM: ") %
           (c.wakeHelper.isEmpty()                  ? QStringLiteral("не проверено")
            : capability == WakeCapability::Held    ? QStringLiteral("есть")
            : capability == WakeCapability::Missing ? noWakeCapabilityText()
                                                    : QStringLiteral("velmora-wake не ответила")) %
           QLatin1Char('\n');
    out += QStringLiteral("Часы, которые будят компьютер: ") %
           (problems.contains(noWakeClockText()) ? noWakeClockText() : c.wakeRtcFile) %
           QLatin1Char('\n');
    // A helper that gave no answer arms nothing either.
    const bool works = problems.isEmpty() && capability == WakeCapability::Held;
    if (works) return {0, out % QStringLiteral("Разбудить компьютер можно\n"), {}};
    QStringList why = problems;
    if (why.isEmpty()) why << QStringLiteral("velmora-wake не ответила");
    return {1,
            out % QStringLiteral("Разбудить компьютер нельзя: ") % why.join(QStringLiteral("; ")) %
                QLatin1Char('\n'),
            {}};
}

CommandLineResult nextFirings(const TaskStore& store, int count, const CommandLineContext& c) {
    QString warning;
    const DateTime from = firstMinute(c, warning);
    NextFiringsWriter next(c.clock, count, from, c.nextRun);
    clsTask row(c.clock);
    store.readEach(row, [&next](clsTask& t, const TaskRowTexts& texts) { next.add(t, texts); });
    return {0, {}, warning, next.finish(SnoozeStore(store).readAll())};
}

CommandLineResult agenda(const TaskStore& store, const Command& command,
                         const CommandLineContext& c) {
    const Tasks tasks = readTasks(store);
    QString warning;
    const DateTime from = firstMinute(c, warning);
    const AgendaFunctions functions{c.nextRun, c.scheduledRun};
    const DateTime today = c.clock.now().datePart();
    return {0,
            command.json ? agendaJson(tasks, today, command.count, from, functions)
                         : agendaText(tasks, today, command.count, from, functions),
            warning};
}

// The running program opens the window on its own screen; the answer is
// awaited briefly, the window never.
CommandLineResult quickWindow(const CommandLineContext& c) {
    if (c.program.running()) {
        const InstanceReply reply = c.program.ask("quick-window", 3000);
        if (reply.answered() && reply.line == "ok") return {0, {}, {}};
        if (reply.answered())
            return commandFailure(QString::fromUtf8(
                reply.line.startsWith("error ") ? reply.line.mid(6) : reply.line));
        return commandFailure(QStringLiteral("запущенная Velmora не отвечает: окно не открыто"));
    }
    QString why;
    if (!c.startWithQuickWindow || !c.startWithQuickWindow(why))
        return commandFailure(QStringLiteral("Velmora не запустилась: ") % why);
    return {0, {}, {}};
}

CommandLineResult addTask(const AddRequest& request, const CommandLineContext& c,
                          const TaskStore& store) {
    if (c.program.running()) return askToAdd(c.program, request);
    clsTask task(c.clock);
    if (const auto refusal = fillTask(request, task, firstMinuteOfNewStart(c.clock.now())))
        return commandFailure(QStringLiteral("задача не принята: ") % *refusal);
    const std::int64_t id = store.insert(task);
    return {0, QString::number(id) % QLatin1Char('\n'), {}};
}

// Reads the phrase at the clock's moment and says what it understood; adds
// that task as --add adds one (a refusal of --add is this one's), unless only
// asked what it would add. Not understood: bad usage, with the reason.
CommandLineResult quickAdd(const Command& command, const CommandLineContext& c,
                           const TaskStore& store) {
    const QuickReading r = readQuickPhrase(command.phrase, c.clock.now());
    if (!r.task) return usageError(QStringLiteral("фраза не понята: ") % r.reason);
    QString said = r.understood % QLatin1Char('\n');
    if (!r.note.isEmpty()) said += QStringLiteral("Примечание: ") % r.note % QLatin1Char('\n');
    if (command.dryRun) return {0, said, {}};
    const QuickTask& q = *r.task;
    AddRequest request;
    request.type = q.type;
    if (!q.date.isEmpty()) request.date = q.date;
    request.time = q.time;
    if (q.every > 0) request.every = q.every;
    if (q.weekday > 0) request.weekday = q.weekday;
    request.message = q.message;
    request.run = q.program;
    request.rule = q.rule;
    CommandLineResult added = addTask(request, c, store);
    if (added.exitCode == 0) added.out = said % added.out;
    return added;
}

CommandLineResult removeTask(std::int16_t id, const CommandLineContext& c, const TaskStore& store) {
    if (c.program.running()) return askToRemove(c.program, id);
    if (!store.remove(id)) return commandFailure(QStringLiteral("нет задачи с номером %1").arg(id));
    return {0, {}, {}};
}

CommandLineResult chooseForTask(TaskChoice choice, std::int16_t id, const CommandLineContext& c,
                                const TaskStore& store) {
    if (c.program.running()) return askToChoose(c.program, choice, id);
    const Tasks tasks = readTasks(store);
    const int index = clsTasks::indexOfId(tasks, id);
    if (index < 0) return commandFailure(QStringLiteral("нет задачи с номером %1").arg(id));
    clsTask& task = *tasks[static_cast<std::size_t>(index)];
    const DateTime now = c.clock.now();
    if (const auto refusal = applyTaskChoice(task, choice, firstMinuteOfNewStart(now), now))
        return commandFailure(*refusal);
    store.update(task);
    return {0, {}, {}};
}

// Puts the last reminder shown off for minutes: the lines of the journal's
// newest check that showed any, when it is not a day old. Written to the
// file, where a running program's snooze queue finds it at its next check.
CommandLineResult snoozeLast(int minutes, const CommandLineContext& c, const TaskStore& store) {
    const DateTime now = c.clock.now();
    const std::vector<JournalEntry> entries = JournalStore(c.folder).last(200);
    std::optional<DateTime> shown;
    QString lines;
    std::vector<std::int16_t> ids;
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
        // A note that a reminder was marked done showed nothing.
        if (e->lines.isEmpty() || e->origin == FiringOrigin::MarkedDone) continue;
        if (shown && e->moment != *shown) break;
        shown = e->moment;
        lines.prepend(e->lines % ProgramLineBreak);
        if (e->taskId > 0) ids.push_back(e->taskId);
    }
    if (!shown || now.seconds() - shown->seconds() >= SecondsPerDay)
        return commandFailure(
            QStringLiteral("нечего откладывать: за последние сутки напоминаний не было"));
    const DateTime due = snoozeDueIn(now, minutes);
    // For the other machines that sync these tasks.
    AckStore(store).snooze(ids, now, due);
    // Snoozed again before it came back: moved, not kept twice.
    if (const std::optional<DateTime> was = SnoozeStore(store).move(due, lines))
        return {0,
                QStringLiteral("Уже отложено до ") % momentText(*was) %
                    QStringLiteral(", теперь отложено до ") % momentText(due) % QLatin1Char('\n'),
                {}};
    return {0, QStringLiteral("Отложено до ") % momentText(due) % QLatin1Char('\n'), {}};
}

// Marks the reminders of the last balloon shown (within a day) done: the
// journal notes it, and those that come back until marked done stop, which
// a running program finds in the file at its next check.
CommandLineResult doneLast(const CommandLineContext& c, const TaskStore& store) {
    const DateTime now = c.clock.now();
    JournalStore journal(c.folder);
    const std::vector<JournalEntry> entries = journal.last(200);
    std::optional<DateTime> shown;
    std::vector<JournalEntry> last;
    std::vector<QString> markedSince;
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
        if (e->lines.isEmpty()) continue;
        if (e->origin == FiringOrigin::MarkedDone) {
            if (!shown) markedSince.push_back(e->lines);
            continue;
        }
        if (shown && e->moment != *shown) break;
        shown = e->moment;
        // Marked done already since it showed.
        if (std::find(markedSince.begin(), markedSince.end(), e->lines) != markedSince.end())
            continue;
        last.insert(last.begin(), *e);
    }
    if (!shown || now.seconds() - shown->seconds() >= SecondsPerDay || last.empty())
        return commandFailure(
            QStringLiteral("нечего отмечать: за последние сутки напоминаний не было"));
    QString lines;
    for (const JournalEntry& e : last) lines += e.lines % ProgramLineBreak;
    UntilDone(store).markDone(lines, DoneRoad::CommandLine, now);
    std::vector<JournalEntry> notes;
    QString out;
    for (const JournalEntry& e : last) {
        JournalEntry& n = notes.emplace_back();
        n.moment = now;
        n.taskId = e.taskId;
        n.lines = e.lines;
        n.origin = FiringOrigin::MarkedDone;
        out += QStringLiteral("Отмечено: ") % asOneLine(e.lines) % QLatin1Char('\n');
    }
    journal.write(notes);
    return {0, out, {}};
}

}  // namespace

std::optional<DateTime> zoneShownTwiceUntilNow() {
    return shownTwiceUntil(static_cast<std::int64_t>(std::time(nullptr)));
}

QString programWakeHelper() {
    return findWakeHelper(
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString(),
        QStringLiteral(VELMORA_HELPER_DIR));
}

NextRunFunction programNextRun() {
    return [](clsTask& task, DateTime from) { return nextFiring(task, from); };
}

NextRunFunction programScheduledRun() {
    return [](clsTask& task, DateTime from) { return scheduledFiring(task, from); };
}

CommandLineResult runCommand(const Command& command, const CommandLineContext& c) {
    fillWeekdayNames();
    const TaskStore store(c.folder, c.clock);
    try {
        switch (command.kind) {
            case Kind::List:
                return listTasks(store, c);
            case Kind::Next:
                return nextFirings(store, command.count, c);
            case Kind::Agenda:
                return agenda(store, command, c);
            case Kind::QuickWindow:
                return quickWindow(c);
            case Kind::WakeStatus:
                return wakeStatus(c);
            case Kind::History:
                return {0, historyText(JournalStore(c.folder).last(command.count)), {}};
            case Kind::Add:
                return addTask(command.add, c, store);
            case Kind::Remove:
                return removeTask(command.id, c, store);
            case Kind::Export:
                return exportCalendar(command, c, store);
            case Kind::Import:
                return importCalendar(command, c, store);
            case Kind::Quick:
                return quickAdd(command, c, store);
            case Kind::Snooze:
                return snoozeLast(command.count, c, store);
            case Kind::Done:
                return doneLast(c, store);
            case Kind::Choice:
                return chooseForTask(command.choice, command.id, c, store);
            case Kind::SyncSetup:
                return setUpSync(command, c, store);
            case Kind::Sync:
                return syncNow(c, store);
            case Kind::SyncOff:
                return turnSyncOff(c, store);
            case Kind::Help:
                return {0, commandLineHelp(store.databasePath()), {}};
            case Kind::Version:
            case Kind::Run:
                break;
        }
    } catch (const AppError& e) {
        return commandFailure(describeError(e));
    }
    return usageError(QStringLiteral("не указано действие"));
}

}  // namespace velmora
