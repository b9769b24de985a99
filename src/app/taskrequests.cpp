// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/taskrequests.h"

#include "app/requestformat.h"
#include "ical/importrequest.h"

#include "platform/apperror.h"
#include "platform/clock.h"
#include "platform/commandchild.h"
#include "platform/datetime.h"
#include "platform/linebreaks.h"
#include "platform/messageboxes.h"
#include "tasks/clstasks.h"
#include "tasks/nextrun.h"
#include "tasks/okrule.h"
#include "tasks/taskchoice.h"
#include "tasks/taskid.h"
#include "tasks/taskstore.h"

#include <QTimer>

#include <algorithm>
#include <utility>

namespace velmora {

namespace {

// A time of day (h:mm or h:mm:ss), not a date.
bool isTimeOfDay(const QString& text) {
    // Both tests are needed: a date, with or without a time, has a non-zero day part, and a text
    // without a colon is not a time of day even if it parses to day zero. So «9:05» passes, while
    // «5.1.27» and an empty text do not.
    const auto value = parseDateText(text);
    return value && value->days() == 0 && text.contains(QLatin1Char(':'));
}

QString quoted(const QString& text) {
    return QStringLiteral("«") + text + QStringLiteral("»");
}

QByteArray errorAnswer(const QString& text) {
    return "error " + text.toUtf8();
}

}  // namespace

// Fills the task first and checks it afterwards, because the rule, the editor's verdict and
// nextRun all read the task and not the request. A refused task is therefore left partly filled
// and must be dropped, as add() drops its local one. Note the sense of the result: a text means
// refusal, nothing means accepted.
std::optional<QString> fillTask(const AddRequest& request, clsTask& task, DateTime firstMinute) {
    task.TYPE_(request.type);
    // A date or time that was not given leaves the task's own value alone, which is why the task
    // must be a fresh one.
    if (request.date) task.DATE_(*request.date);
    if (request.time) task.TIME_(*request.time);
    // Whether an interval was given decides the cycle, not its size: an interval of 0 still makes
    // the task periodic, so the interval check below gets to see it instead of the task quietly
    // becoming a one-off.
    task.CYCL_(request.every ? CyclePeriodic : CycleOnce);
    task.FREQ_(request.every.value_or(0));
    task.WDAY_(request.weekday.value_or(0));
    // Line breaks as the editor stores them.
    task.TEXT_(programLineBreaks(plainLineBreaks(request.message)));
    task.RUNA_(request.run);
    if (!request.rule.isEmpty()) task.setRule(request.rule, request.exceptions);

    if (request.type < TypeOnDate || request.type > TypeFromDate)
        return QStringLiteral("неизвестный тип задачи %1").arg(request.type);
    if (!request.rule.isEmpty() && request.type != TypeFromDate)
        return QStringLiteral("правило повторения бывает только у задачи с даты");
    // The rule was handed to the task above, so its parse result can be asked for here. The test
    // for a non-empty rule must come first, since repeatRule() is dereferenced.
    if (!request.rule.isEmpty() && !task.repeatRule()->ok())
        return QStringLiteral("правило повторения ") + quoted(request.rule) +
               QStringLiteral(" не читается: ") + task.repeatRule()->error();
    // Applies to every type, not just weekday tasks. Together with the next check it keeps the 0
    // stored above for a missing weekday from passing in a weekday task.
    if (request.weekday && (*request.weekday < 1 || *request.weekday > 7))
        return QStringLiteral("день недели %1 вне пределов 1..7").arg(*request.weekday);
    if (request.type == TypeOnWeekday && !request.weekday)
        return QStringLiteral("для --on-weekday нужен день недели (--weekday 1-7 или название)");
    if (request.time && !isTimeOfDay(*request.time))
        return quoted(*request.time) + QStringLiteral(" — не время суток (ЧЧ:ММ)");
    // Checks come at second 0 of each minute: a time with seconds is never
    // one of them.
    if (request.time && request.time->count(QLatin1Char(':')) > 1)
        return quoted(*request.time) +
               QStringLiteral(" — время с секундами: задачи проверяются раз в минуту, нужно ЧЧ:ММ");
    // The parser takes a time of day for a date, and a date with one: the
    // first is no date, the second never today's.
    if (request.date && request.date->contains(QLatin1Char(':'))) {
        // Only picks the wording, as both cases are refused: «5.1.2027 9:05» has a day part and is
        // told to use --time, while «9:05» has none and is called no date.
        const auto value = parseDateText(*request.date);
        if (value && value->days() != 0)
            return quoted(*request.date) +
                   QStringLiteral(" — дата со временем: нужно ДД.ММ.ГГГГ, время задаётся в --time");
        return quoted(*request.date) + QStringLiteral(" — не дата (ДД.ММ.ГГГГ)");
    }
    // Kept in the one form the help gives (ДД.ММ.ГГГГ, ЧЧ:ММ), whatever
    // form of it was typed («5.1.27», «9:05»).
    if (request.date) {
        // A date that cannot be read stays as it was typed, for the editor's verdict below to
        // judge. The rewriting has to come before that verdict and nextRun, so that both see the
        // text that will be stored.
        if (const auto d = parseDateText(*request.date)) task.DATE_(shortDateText(*d));
    }
    if (request.time) {
        if (const auto t = parseDateText(*request.time)) task.TIME_(clockText(*t));
    }
    const OkVerdict verdict = editorOkVerdict(task);
    if (verdict.dateMissing) {
        // One flag covers two mistakes: a date that is absent or blank gets the hint about --date,
        // and one that was typed but not understood is quoted back.
        if (!request.date || request.date->trimmed().isEmpty())
            return QStringLiteral("для этого типа нужна дата (--date ДД.ММ.ГГГГ)");
        return quoted(*request.date) + QStringLiteral(" — не дата (ДД.ММ.ГГГГ)");
    }
    if (verdict.intervalMissing)
        return QStringLiteral("интервал повторения должен быть не меньше 1 минуты");
    // Refused now as its start would refuse it when the task fires (read in a
    // short-lived child, never in this process).
    if (!request.run.trimmed().isEmpty()) {
        // Comes after the checks of the plain values, so that a request already refused for a typo
        // does not cost a child process. A blank program means that there is nothing to start and
        // so nothing to check.
        if (const std::optional<AppError> refused = commandLineError(request.run))
            return QStringLiteral("программа: ") + refused->description();
    }
    // Needs the normalised date and time and the rule, so it follows all the checks on them. The
    // order of the messages matters too: a rule task is explained by its rule, a weekday task by
    // its interval, and the rest by a time that has passed.
    if (!nextRun(task, firstMinute)) {
        if (task.hasRule())
            return QStringLiteral(
                       "она больше не запустится: правило повторения %1 с первым разом %2 %3 "
                       "не даёт ни одного раза начиная с %4 %5")
                .arg(quoted(task.RULE_()), task.DATE_(), task.TIME_(), shortDateText(firstMinute),
                     clockText(firstMinute));
        // A weekday task comes every week: it has no time that passes. One
        // with an interval whose grid, counted from its time of day, never
        // falls on its weekday can never fire at all.
        if (request.type == TypeOnWeekday)
            return QStringLiteral(
                       "она никогда не запустится: интервал %1 мин, отсчитанный от её времени, "
                       "ни разу не приходится на её день недели")
                .arg(task.FREQ_());
        return QStringLiteral("она больше не запустится: её время уже прошло");
    }
    if (request.ahead < 0 || request.ahead > TaskOptions::MaxAheadMinutes)
        return QStringLiteral("предупреждение заранее: от 0 до %1 минут")
            .arg(TaskOptions::MaxAheadMinutes);
    // Leaving the option out and giving 0 differ: the first is stored as 0 below, while an
    // explicit 0 is refused as outside the range.
    if (request.untilDone &&
        (*request.untilDone < 1 || *request.untilDone > TaskOptions::MaxUntilDoneMinutes))
        return QStringLiteral("повтор, пока не отмечено: от 1 до %1 минут")
            .arg(TaskOptions::MaxUntilDoneMinutes);
    // Starts from the task's present options, so that those the request does not set, such as
    // paused, keep their values. Written last, so a refused request never touches them.
    TaskOptions options = task.OPTIONS();
    options.aheadMinutes = request.ahead;
    options.sound = request.sound;
    options.important = request.important;
    options.untilDoneMinutes = request.untilDone.value_or(0);
    options.wake = request.wake;
    task.OPTIONS(options);
    return std::nullopt;
}

QString describeError(const AppError& e) {
    return QStringLiteral("ошибка %1: %2").arg(e.number()).arg(e.description());
}

// The collection is kept by reference and must outlive this object. Either function may be empty:
// changed_ is tested before it is called, and firstMinute() has its own fallback.
TaskRequests::TaskRequests(clsTasks& tasks, std::function<void()> changed,
                           std::function<DateTime()> firstMinute)
    : tasks_(tasks), changed_(std::move(changed)), firstMinute_(std::move(firstMinute)) {}

DateTime TaskRequests::firstMinute() const {
    // Asked anew for every request and never cached, because the first minute still to check moves
    // on while the program runs.
    if (firstMinute_) return firstMinute_();
    return firstMinuteOfNewStart(tasks_.store().clock().now());
}

// Each prefix includes its blank, so a bare "add" or "remove" falls through to the unknown
// request. The handlers get views into line, not copies, and must finish with them before this
// returns.
QByteArray TaskRequests::answer(const QByteArray& line) {
    if (line.startsWith("add ")) return add(QByteArrayView(line).sliced(4));
    if (line.startsWith("remove ")) return remove(QByteArrayView(line).sliced(7));
    // Takes the word before the first blank: "pause 12" gives the word "pause" and the text "12".
    // A word that is no choice falls through, which is how "import" still reaches its own test
    // below.
    if (const qsizetype blank = line.indexOf(' '); blank > 0) {
        if (const auto choice = taskChoiceFromWord(QString::fromLatin1(line.left(blank))))
            return choose(*choice, QByteArrayView(line).sliced(blank + 1));
    }
    if (line.startsWith("import ")) return import(QByteArrayView(line).sliced(7));
    if (line == firstMinuteRequestLine()) return firstMinuteAnswer(firstMinute());
    return errorAnswer(QStringLiteral("неизвестный запрос"));
}

QByteArray TaskRequests::add(QByteArrayView json) {
    const auto request = parseAddRequest(json);
    if (!request) return errorAnswer(QStringLiteral("неверный запрос на добавление"));
    clsTask task(tasks_.store().clock());
    if (const auto refusal = fillTask(*request, task, firstMinute()))
        return errorAnswer(QStringLiteral("задача не принята: ") + *refusal);
    std::int64_t id = 0;
    try {
        // Only writes the row to the task file. On failure the method returns before the reload,
        // so the collection stays as it was.
        id = tasks_.store().insert(task);
    } catch (const AppError& e) {
        return errorAnswer(describeError(e));
    }
    // The row is stored by now, so the answer is "ok" with its ID even if reading the collection
    // again fails; reload() reports that separately.
    reload(QStringLiteral("Задача %1 добавлена").arg(id));
    return "ok " + QByteArray::number(id);
}

QByteArray TaskRequests::choose(TaskChoice choice, QByteArrayView text) {
    const std::optional<std::int16_t> id = parseTaskId(text);
    if (!id) return errorAnswer(QStringLiteral("неверный номер задачи"));
    // Looks in the collection, unlike remove(), which asks the file. A task that a broken reading
    // left out can thus be removed but not paused or skipped.
    const int index = tasks_.indexOfId(*id);
    if (index < 0) return errorAnswer(QStringLiteral("нет задачи с номером %1").arg(*id));
    clsTask& task = *tasks_.task(static_cast<std::int16_t>(index));
    // Kept so that a failed save can put the options back. Otherwise the running program would act
    // on a choice that the file does not hold.
    const TaskOptions before = task.OPTIONS();
    if (const auto refusal =
            applyTaskChoice(task, choice, firstMinute(), tasks_.store().clock().now()))
        return errorAnswer(*refusal);
    try {
        tasks_.store().update(task);
    } catch (const AppError& e) {
        task.OPTIONS(before);
        return errorAnswer(describeError(e));
    }
    // The choice was made on the collection's own task, so nothing is read again and the listener
    // has to be called here instead of through reload().
    if (changed_) changed_();
    return "ok";
}

QByteArray TaskRequests::import(QByteArrayView json) {
    const auto entries = parseImportRequest(json);
    if (!entries) return errorAnswer(QStringLiteral("неверный запрос на импорт"));
    std::vector<ImportOutcome> outcomes;
    try {
        outcomes = addImportedTasks(tasks_.store(), *entries, firstMinute());
    } catch (const AppError& e) {
        return errorAnswer(describeError(e));
    }
    const ImportCounts counts = importCounts(outcomes);
    // When every entry was skipped there are no new tasks to read, so the collection is left
    // alone. The answer is still "ok", with the reason for each entry in its outcomes.
    if (counts.added > 0) reload(QStringLiteral("Импортировано задач: %1").arg(counts.added));
    return importAnswer(outcomes);
}

QByteArray TaskRequests::remove(QByteArrayView text) {
    const std::optional<std::int16_t> id = parseTaskId(text);
    if (!id) return errorAnswer(QStringLiteral("неверный номер задачи"));
    try {
        if (!tasks_.store().remove(*id))
            return errorAnswer(QStringLiteral("нет задачи с номером %1").arg(*id));
    } catch (const AppError& e) {
        return errorAnswer(describeError(e));
    }
    reload(QStringLiteral("Задача %1 удалена").arg(*id));
    return "ok";
}

// The argument is the sentence saying what was changed, used only if the reading fails. The
// listener runs in both cases, since even a partial reading replaces what the collection holds.
void TaskRequests::reload(const QString& done) {
    const std::optional<AppError> failure = tasks_.reload();
    if (changed_) changed_();
    if (!failure) return;
    const std::int16_t n = tasks_.Count();
    QString what;
    if (n == 0) {
        what = QStringLiteral(
            ", но список задач не прочитан: ни одна задача не запустится, "
            "пока файл задач не будет прочитан.");
    } else {
        // The last task is the one whose row was being read (ID 0 when the
        // ID itself could not be read).
        const std::int16_t id = tasks_.task(n - 1)->ID;
        // Finds the row from what was loaded: with last ID 9 it is the row of task 9; with IDs 4,
        // 7, 0 it is the row after task 7; with a single ID 0 it is the first row.
        const QString where =
            id != 0 ? QStringLiteral("на строке задачи %1").arg(id)
            : n > 1 ? QStringLiteral("на строке после задачи %1").arg(tasks_.task(n - 2)->ID)
                    : QStringLiteral("на первой строке");
        what = QStringLiteral(
                   ", но список задач прочитан не весь: чтение остановилось %1. "
                   "Задачи следующих строк не загружены и не запустятся, пока эта "
                   "строка не исправлена.")
                   .arg(where);
    }
    // The whole text is put together now, because by the time the box opens the collection may
    // have changed again and the argument is gone.
    const AppError shown(failure->number(),
                         failure->description() + ProgramLineBreak + done + what);
    MessageBoxes& boxes = tasks_.boxes();
    // A zero timer fires only once control is back in the event loop, so the box cannot hold up
    // the answer. With boxesLater_ as its context, the call is dropped if this object is destroyed
    // first.
    QTimer::singleShot(0, &boxesLater_, [&boxes, shown] { showErrorBox(boxes, shown); });
}

}  // namespace velmora
