// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commandoutput.h"

#include "platform/linebreaks.h"
#include "platform/wakestatus.h"
#include "tasks/clstask.h"
#include "tasks/journaltexts.h"
#include "tasks/weekdaynames.h"
#include "words/tasktexts.h"

#include <QStringBuilder>

#include <algorithm>
#include <queue>
#include <tuple>

namespace velmora {

namespace {

// One line of output for a text that may hold line breaks or tabs.
QString oneLine(const QString& text) {
    QString line = asOneLine(text);
    // Tabs separate the columns of these tables, so a tab inside a text would add a column for
    // whoever splits the line. Each one becomes a single space: "a<tab>b" prints as "a b".
    line.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return line;
}

// Where a firing stands in its minute's balloon: the check fires the tasks
// of its catch-up first, then brings back the snoozed reminders due, then
// fires the minute's own tasks.
enum class BalloonPart { CaughtUp, Snoozed, Own };

// Only a task's firing passes through here, so the result is CaughtUp or Own. Snoozed is set
// directly by firingLinesText when it queues the reminders.
BalloonPart partOf(const NextFiring& f) {
    return f.caughtUp ? BalloonPart::CaughtUp : BalloonPart::Own;
}

// The reminder's options after its repeat, where it has any.
QString optionsSuffix(const clsTask& t) {
    // The separator comes with the options, so a task without any leaves no dangling "; " after
    // its repeat. The suffix extends the repeat column and adds no tab, which keeps the number of
    // columns the same for both kinds of task.
    const QString options = reminderOptionsText(t);
    return options.isEmpty() ? QString() : QStringLiteral("; ") % options;
}

}  // namespace

// Rows follow the order of tasks, and an empty list gives an empty string with no header line. The
// const applies to the container only: nextRun takes a non-const clsTask&, and the elements can be
// passed to it.
QString taskListText(const Tasks& tasks, DateTime from, const NextRunFunction& nextRun,
                     const QStringList& wakeProblems) {
    QString out;
    for (const auto& t : tasks) {
        // Asked for paused tasks too, but their answer is not printed: the paused test below comes
        // before the test of next.
        const auto next = nextRun(*t, from);
        // Five columns: ID, when, action, repeat with its options, next run with its wake note.
        // The order of the conditions matters: paused wins over any next run, and the "will not
        // run again" text is left for a task that is not paused and has no next run. The wake note
        // depends on the wake option alone, so it can follow any of the three.
        out += QString::number(t->ID) % QLatin1Char('\t') % oneLine(whenText(*t)) %
               QLatin1Char('\t') % oneLine(actionText(*t)) % QLatin1Char('\t') %
               oneLine(repeatText(*t)) % optionsSuffix(*t) % QLatin1Char('\t') %
               (t->OPTIONS().paused ? QStringLiteral("Приостановлена")
                : next              ? momentText(next->at)
                                    : QStringLiteral("Больше не запустится")) %
               (t->OPTIONS().wake
                    ? QStringLiteral(" (") % wakeNoteText(wakeProblems) % QLatin1Char(')')
                    : QString()) %
               QLatin1Char('\n');
    }
    return out;
}

// count limits the firings only. The paused tasks are appended afterwards whatever its value, so a
// count of 0 still lists them.
QString nextFiringsText(const Tasks& tasks, int count, DateTime from,
                        const NextRunFunction& nextRun,
                        const std::vector<SnoozedReminder>& snoozed) {
    QString out = firingLinesText(tasks, count, from, nextRun, snoozed);
    // The paused tasks, which have no next firing, after the firings.
    for (const auto& t : tasks) {
        if (!t->OPTIONS().paused) continue;
        // Keeps the three-column shape of the firing lines, with the word for paused standing
        // where the time would be. A task without a message shows its action text instead, so the
        // last column still tells what it does.
        out += QStringLiteral("Приостановлена\t") % QString::number(t->ID) % QLatin1Char('\t') %
               oneLine(t->TEXT_().isEmpty() ? actionText(*t) : t->TEXT_()) % QLatin1Char('\n');
    }
    return out;
}

// Merges the tasks' firings without computing any schedule in full. The queue holds at most one
// pending firing per task plus the snoozed reminders not yet printed; taking out a task's firing
// queues that task's following one. The work therefore grows with count, even for tasks that
// repeat without end.
QString firingLinesText(const Tasks& tasks, int count, DateTime from,
                        const NextRunFunction& nextRun,
                        const std::vector<SnoozedReminder>& snoozed) {
    using Entry = std::tuple<std::int64_t, BalloonPart, std::size_t>;  // seconds, part, position
    // std::greater turns the queue into a smallest-first one, and tuples compare field by field:
    // time, then part, then position. Within one minute a caught-up task at position 5 (part 0)
    // thus precedes a snoozed reminder at position 0 (part 1), which precedes an own firing at
    // position 2 (part 2). Reordering the BalloonPart enumerators would change the printed order.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    // An overdue reminder is moved up to from: due at 09:50 with from at 10:00, it is listed at
    // 10:00 and no line shows a time before from.
    for (std::size_t i = 0; i < snoozed.size(); ++i)
        queue.emplace(std::max(snoozed[i].due, from).seconds(), BalloonPart::Snoozed, i);
    // A task without a next run never enters the queue, and so never appears in the output. The
    // position stored is the index in tasks, which both breaks ties and finds the task again
    // below.
    for (std::size_t i = 0; i < tasks.size(); ++i)
        if (const auto next = nextRun(*tasks[i], from))
            queue.emplace(next->at.seconds(), partOf(*next), i);
    QString out;
    // Snoozed reminders use up count just as tasks do. The loop ends early once nothing is left to
    // fire, and a count of 0 or less prints nothing.
    for (int n = 0; n < count && !queue.empty(); ++n) {
        // The tuple must be copied before the pop: top() returns a reference to an element that
        // pop() removes. The part decides which vector i indexes, snoozed or tasks.
        const auto [seconds, part, i] = queue.top();
        queue.pop();
        if (part == BalloonPart::Snoozed) {
            out += momentText(DateTime::fromSeconds(seconds)) % QStringLiteral("\t-\t") %
                   oneLine(snoozed[i].lines).trimmed() % QLatin1Char('\n');
            // A snoozed reminder comes back once, so nothing is queued in its place. Going on
            // would also use i as an index into tasks, where it does not belong.
            continue;
        }
        clsTask& t = *tasks[i];
        QString message = t.TEXT_();
        // A message hides the command, so a task with both shows the message only. With neither,
        // the last column stays empty but its tab is still printed.
        if (message.isEmpty() && !t.RUNA_().isEmpty())
            message = QStringLiteral("Запустить: ") % t.RUNA_();
        out += momentText(DateTime::fromSeconds(seconds)) % QLatin1Char('\t') %
               QString::number(t.ID) % QLatin1Char('\t') % oneLine(message) % QLatin1Char('\n');
        // nextRun may answer with the very minute it is given, so the search resumes one minute
        // later. A firing at 09:00 of a task repeating every 30 minutes is followed by a search
        // from 09:01, which finds 09:30.
        const auto later = nextRun(t, DateTime::fromSeconds(seconds + 60));
        // Only a strictly later firing is queued, so a task cannot be listed again at the same
        // time and use up count. The part is worked out afresh, since a caught-up firing may be
        // followed by an ordinary one.
        if (later && later->at.seconds() > seconds)
            queue.emplace(later->at.seconds(), partOf(*later), i);
    }
    return out;
}

// Neither sorts nor limits: the caller chooses which entries come and in what order. No entries
// give an empty string.
QString historyText(const std::vector<JournalEntry>& entries) {
    QString out;
    for (const JournalEntry& e : entries) {
        // Both texts go through oneLine, so each entry stays one line of four columns whatever
        // breaks or tabs they hold.
        out += momentTextWithSeconds(e.moment) % QLatin1Char('\t') % QString::number(e.taskId) %
               QLatin1Char('\t') % oneLine(journalWhatText(e)) % QLatin1Char('\t') %
               oneLine(journalResultText(e)) % QLatin1Char('\n');
    }
    return out;
}

QString commandLineHelp(const QString& tasksFile) {
    // The defaults and exit codes are repeated here by hand, so a change to them must be made here
    // as well: the 10 of --next, for one, is Command::count's initial value, and the codes are
    // those described at CommandLineResult.
    const QString options = QStringLiteral(
        "Использование: velmora [ДЕЙСТВИЕ] [НАСТРОЙКИ]\n"
        "Без параметров запускает Velmora в области уведомлений.\n"
        "\n"
        "Действия:\n"
        "  -h, --help           эта справка\n"
        "  --version            версия программы\n"
        "  --list               все задачи: номер, когда, действие, периодичность\n"
        "                       (и «Важное», «Повторять, пока не отмечу»),\n"
        "                       следующий запуск (через табуляцию)\n"
        "  --next [N]           ближайшие N запусков (по умолчанию 10): время, номер,\n"
        "                       сообщение; у отложенных напоминаний номер «-»\n"
        "  --agenda [ДНИ]       запуски сегодня и в следующие дни, всего ДНИ дней\n"
        "                       (по умолчанию 7), по дням: «09:30 врач», «каждые 30 мин.\n"
        "                       09:00–23:30 размяться», с пометками «(пропуск)» и\n"
        "                       «(приостановлена)»; с --json - массив JSON: date, time,\n"
        "                       id, message, mark (skipped, paused)\n"
        "  --history [N]        последние N записей журнала (по умолчанию 20): время,\n"
        "                       номер, что сделано, результат\n"
        "  --add                добавить задачу (тип и настройки ниже); выводит её номер\n"
        "  --remove ID          удалить задачу с номером ID\n"
        "  --pause ID           приостановить задачу: не запускается, пока не возобновлена\n"
        "  --resume ID          возобновить задачу (пропущенное за паузу не наверстывается)\n"
        "  --skip ID            пропустить следующий запуск задачи\n"
        "  --snooze МИНУТЫ      отложить последнее напоминание на МИНУТЫ минут\n"
        "  --done               отметить выполненными напоминания последнего показа\n"
        "                       (за сутки): те, что повторяются, больше не вернутся\n"
        "  --export ФАЙЛ [ID…]  выгрузить задачи (все или с этими номерами) в файл\n"
        "                       iCalendar (.ics); «-» - на стандартный вывод\n"
        "  --import ФАЙЛ        добавить задачи из событий файла iCalendar; по строке\n"
        "                       отчёта на событие: добавлено или почему пропущено\n"
        "  --import-programs    с --import: перенести и программы задач Velmora\n"
        "  --quick ФРАЗА        добавить задачу, сказанную по-русски: выводит, что\n"
        "                       понято, и её номер («завтра в 9:30 врач», «каждый\n"
        "                       понедельник в 10 планёрка», «через 15 минут чай»);\n"
        "                       с --dry-run только выводит; не понятая фраза - код 2\n"
        "  --quick-window       открыть окно «Быстро добавить» запущенной Velmora (если\n"
        "                       она не запущена - запустить её); для клавиши рабочего стола\n"
        "  --wake-status        можно ли разбудить компьютер для задачи: программа\n"
        "                       velmora-wake, её право CAP_WAKE_ALARM, часы, которые будят\n"
        "                       компьютер; код 0 - можно, 1 - нельзя\n"
        "  --sync-setup URL --user ИМЯ\n"
        "                       синхронизировать задачи с календарём CalDAV: URL - адрес\n"
        "                       сервера (календари найдутся, нет - будет создан «Velmora»)\n"
        "                       или самого календаря; пароль - со стандартного ввода\n"
        "                       или по запросу, хранится в связке ключей рабочего стола\n"
        "  --sync-password-file ФАЙЛ\n"
        "                       с --sync-setup: пароль из ФАЙЛА с правами 0600 (без связки\n"
        "                       ключей), файл читается при каждой синхронизации\n"
        "  --no-alarms          с --sync-setup: синхронизировать, но не напоминать здесь\n"
        "  --accept-certificate SHA256\n"
        "                       с --sync-setup: принять сертификат сервера, которому система\n"
        "                       не доверяет, с этим отпечатком SHA-256 (его называет отказ)\n"
        "  --sync               синхронизировать сейчас (код 1 и причина, если не удалось)\n"
        "  --sync-off           забыть сервер и календарь синхронизации\n"
        "\n"
        "Тип задачи для --add, ровно один:\n"
        "  --on-date            в определенную дату (--date)\n"
        "  --on-weekday         по дню недели (--weekday)\n"
        "  --daily              каждый день\n"
        "  --from-date          каждый день, начиная с даты (--date)\n"
        "  --rule ПРАВИЛО       по правилу повторения календарей (RRULE, RFC 5545),\n"
        "                       первый раз - в --date и --time, например\n"
        "                       'FREQ=MONTHLY;BYMONTHDAY=-1' (в последний день месяца),\n"
        "                       'FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR' (по будням),\n"
        "                       'FREQ=YEARLY;COUNT=10' (раз в год, 10 раз)\n"
        "\n"
        "Настройки для --add:\n"
        "  --date ДАТА          ДД.ММ.ГГГГ (по умолчанию сегодня)\n"
        "  --time ВРЕМЯ         ЧЧ:ММ (по умолчанию текущее)\n"
        "  --weekday ДЕНЬ       1-7 или название: Понедельник ... Воскресенье\n"
        "  --every МИНУТЫ       повторять каждые МИНУТЫ минут (без него - один раз)\n"
        "  --message ТЕКСТ      вывести сообщение\n"
        "  --run КОМАНДА        запустить программу\n"
        "  --except ДАТЫ        для --rule: даты без срабатываний, ДД.ММ.ГГГГ через запятую\n"
        "  --ahead МИНУТЫ       предупредить за МИНУТЫ минут до каждого запуска (до 1440)\n"
        "  --sound              напоминание со звуком (без него - без звука)\n"
        "  --wake               разбудить компьютер из сна за минуту до каждого запуска\n"
        "  --important          важное: показывается и при «Не беспокоить»\n"
        "  --until-done [N]     повторять напоминание каждые N минут (1-60, по умолчанию\n"
        "                       5), пока не отмечено выполненным\n"
        "\n"
        "Задачи хранятся в файле (в папке программы, если в неё можно писать,\n"
        "иначе в $XDG_DATA_HOME/velmora, по умолчанию ~/.local/share/velmora):\n");
    // The path is joined in, not substituted with arg(), so a percent sign in a folder's name
    // prints as it is. The first part ends with a line break and the last begins with one, which
    // puts the path on a line of its own, indented by two spaces.
    return options % QStringLiteral("  ") % tasksFile %
           QStringLiteral(
               "\n"
               "Когда Velmora с этим файлом запущена, --add, --quick, --remove, --import,\n"
               "--pause, --resume и --skip передаются ей, и она сразу видит изменение.\n"
               "Код выхода: 0 - успешно, 1 - ошибка, 2 - неверная командная строка,\n"
               "3 - запущенная Velmora не ответила вовремя, итог неизвестен (смотрите --list).\n"
               "Правило, которое не читается, - код 2; правило, по которому задача\n"
               "больше не сработает, - код 1.\n");
}

}  // namespace velmora
