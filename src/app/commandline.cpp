// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commandline.h"

#include "platform/version.h"
#include "tasks/clstask.h"
#include "tasks/repeatrule.h"
#include "tasks/taskid.h"
#include "tasks/weekdaynames.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QRegularExpression>
#include <QStringBuilder>

namespace velmora {

namespace {

using Kind = Command::Kind;

// The toolkit's own options, as a session manager or a user may pass them.
bool isToolkitOption(const QString& arg) {
    static const QStringList names = {
        QStringLiteral("session"),         QStringLiteral("platform"),
        QStringLiteral("display"),         QStringLiteral("style"),
        QStringLiteral("stylesheet"),      QStringLiteral("geometry"),
        QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowtitle"),
        QStringLiteral("qwindowicon"),     QStringLiteral("name"),
        QStringLiteral("title"),           QStringLiteral("reverse"),
        QStringLiteral("platformtheme"),   QStringLiteral("platformpluginpath"),
        QStringLiteral("plugin"),          QStringLiteral("sync"),
        QStringLiteral("nograb"),          QStringLiteral("dograb"),
        QStringLiteral("widgetcount")};
    if (!arg.startsWith(QLatin1Char('-')) || arg.startsWith(QStringLiteral("--"))) return false;
    QString name = arg.mid(1);
    name = name.left(name.indexOf(QLatin1Char('=')) < 0 ? name.size() : name.indexOf('='));
    return names.contains(name);
}

QString dashed(const QString& name) {
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// QCommandLineParser words its errors in English: say them in Russian.
QString parserError(const QCommandLineParser& parser) {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return QStringLiteral("неизвестный параметр ") % dashed(unknown.first());
    const QString text = parser.errorText();
    static const QRegularExpression quotedName(QStringLiteral("'([^']*)'"));
    const QString name = quotedName.match(text).captured(1);
    if (text.startsWith(QStringLiteral("Missing value")))
        return QStringLiteral("у параметра ") % name % QStringLiteral(" нет значения");
    if (text.startsWith(QStringLiteral("Unexpected value")))
        return QStringLiteral("параметру ") % name % QStringLiteral(" значение не нужно");
    return QStringLiteral("неверная командная строка (") % text % QLatin1Char(')');
}

// A weekday by number (1 Monday ... 7 Sunday) or by name, in any case.
std::optional<std::int16_t> weekdayOf(const QString& text) {
    bool ok = false;
    const int n = text.toInt(&ok);
    if (ok) return n >= 1 && n <= 7 ? std::optional<std::int16_t>(n) : std::nullopt;
    fillWeekdayNames();
    for (std::int16_t i = 1; i <= 7; ++i)
        if (WeekdayNames[static_cast<std::size_t>(i)].compare(text.trimmed(),
                                                              Qt::CaseInsensitive) == 0)
            return i;
    return std::nullopt;
}

}  // namespace

CommandLineResult usageError(const QString& message) {
    return {
        2,
        {},
        QStringLiteral("velmora: ") % message % QStringLiteral("\nПодробнее: velmora --help\n")};
}

CommandLineResult commandFailure(const QString& message) {
    return {1, {}, QStringLiteral("velmora: ") % message % QLatin1Char('\n')};
}

std::variant<Command, CommandLineResult> parseCommandLine(const QStringList& arguments) {
    if (arguments.isEmpty() || isToolkitOption(arguments.first())) return Command{};

    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption list(QStringLiteral("list"));
    const QCommandLineOption next(QStringLiteral("next"));
    const QCommandLineOption history(QStringLiteral("history"));
    const QCommandLineOption add(QStringLiteral("add"));
    const QCommandLineOption remove(QStringLiteral("remove"), QString(), QStringLiteral("ID"));
    const QCommandLineOption pause(QStringLiteral("pause"), QString(), QStringLiteral("ID"));
    const QCommandLineOption resume(QStringLiteral("resume"), QString(), QStringLiteral("ID"));
    const QCommandLineOption skip(QStringLiteral("skip"), QString(), QStringLiteral("ID"));
    const QCommandLineOption ahead(QStringLiteral("ahead"), QString(), QStringLiteral("minutes"));
    const QCommandLineOption onDate(QStringLiteral("on-date"));
    const QCommandLineOption onWeekday(QStringLiteral("on-weekday"));
    const QCommandLineOption daily(QStringLiteral("daily"));
    const QCommandLineOption fromDate(QStringLiteral("from-date"));
    const QCommandLineOption date(QStringLiteral("date"), QString(), QStringLiteral("date"));
    const QCommandLineOption time(QStringLiteral("time"), QString(), QStringLiteral("time"));
    const QCommandLineOption weekday(QStringLiteral("weekday"), QString(), QStringLiteral("day"));
    const QCommandLineOption every(QStringLiteral("every"), QString(), QStringLiteral("minutes"));
    const QCommandLineOption message(QStringLiteral("message"), QString(), QStringLiteral("text"));
    const QCommandLineOption run(QStringLiteral("run"), QString(), QStringLiteral("command"));
    const QCommandLineOption sound(QStringLiteral("sound"));
    const QCommandLineOption important(QStringLiteral("important"));
    const QCommandLineOption untilDone(QStringLiteral("until-done"), QString(),
                                       QStringLiteral("minutes"));
    const QCommandLineOption done(QStringLiteral("done"));
    const QCommandLineOption exportTo(QStringLiteral("export"), QString(), QStringLiteral("file"));
    const QCommandLineOption importFrom(QStringLiteral("import"), QString(),
                                        QStringLiteral("file"));
    const QCommandLineOption importPrograms(QStringLiteral("import-programs"));
    const QCommandLineOption rule(QStringLiteral("rule"), QString(), QStringLiteral("rule"));
    const QCommandLineOption except(QStringLiteral("except"), QString(), QStringLiteral("dates"));
    const QCommandLineOption quick(QStringLiteral("quick"), QString(), QStringLiteral("phrase"));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"));
    const QCommandLineOption snooze(QStringLiteral("snooze"), QString(), QStringLiteral("minutes"));
    const QCommandLineOption agenda(QStringLiteral("agenda"));
    const QCommandLineOption json(QStringLiteral("json"));
    const QCommandLineOption quickWindow(QStringLiteral("quick-window"));
    const QCommandLineOption wake(QStringLiteral("wake"));
    const QCommandLineOption wakeStatus(QStringLiteral("wake-status"));
    const QCommandLineOption syncSetup(QStringLiteral("sync-setup"), QString(),
                                       QStringLiteral("URL"));
    const QCommandLineOption user(QStringLiteral("user"), QString(), QStringLiteral("name"));
    const QCommandLineOption passwordFile(QStringLiteral("sync-password-file"), QString(),
                                          QStringLiteral("file"));
    const QCommandLineOption noAlarms(QStringLiteral("no-alarms"));
    const QCommandLineOption sync(QStringLiteral("sync"));
    const QCommandLineOption syncOff(QStringLiteral("sync-off"));

    QCommandLineParser parser;
    parser.addOptions({help,      version,  list,        next,      history,    add,
                       remove,    pause,    resume,      skip,      onDate,     onWeekday,
                       daily,     fromDate, date,        time,      weekday,    every,
                       message,   run,      ahead,       exportTo,  importFrom, importPrograms,
                       quick,     dryRun,   rule,        except,    sound,      snooze,
                       agenda,    json,     quickWindow, syncSetup, user,       passwordFile,
                       noAlarms,  sync,     syncOff,     wake,      wakeStatus, important,
                       untilDone, done});
    parser.addPositionalArgument(QStringLiteral("N"), {}, QStringLiteral("[N]"));
    // "--quick --dry-run PHRASE" is how the help reads: the parser would take
    // --dry-run for the phrase, so the two are read as "--dry-run --quick PHRASE".
    QStringList given = arguments;
    for (qsizetype i = 0; i + 1 < given.size(); ++i) {
        if (given[i] == QLatin1String("--quick") && given[i + 1] == QLatin1String("--dry-run"))
            given.swapItemsAt(i, i + 1);
    }
    // --until-done takes its minutes only when a word that is no option
    // follows (a negative number is a value too); alone it means the default.
    for (qsizetype i = 0; i < given.size(); ++i) {
        if (given[i] != QLatin1String("--until-done")) continue;
        const bool valueFollows =
            i + 1 < given.size() && (!given[i + 1].startsWith(QLatin1Char('-')) ||
                                     (given[i + 1].size() > 1 && given[i + 1][1].isDigit()));
        if (valueFollows) {
            given[i] += QLatin1Char('=') + given[i + 1];
            given.removeAt(i + 1);
        } else {
            given[i] += QStringLiteral("=%1").arg(TaskOptions::DefaultUntilDoneMinutes);
        }
    }
    if (!parser.parse(QStringList{QStringLiteral("velmora")} + given))
        return usageError(parserError(parser));

    for (const QString& name : parser.optionNames()) {
        if (parser.optionNames().count(name) > 1)
            return usageError(QStringLiteral("параметр ") % dashed(name) %
                              QStringLiteral(" указан больше одного раза"));
    }
    // The help names the task file, which only the folder given to runCommand knows.
    if (parser.isSet(help)) {
        Command command;
        command.kind = Kind::Help;
        return command;
    }
    if (parser.isSet(version)) return CommandLineResult{0, versionTitle() % QLatin1Char('\n'), {}};

    Command command;
    int actions = 0;
    for (const auto& [option, kind] :
         {std::pair{&list, Kind::List}, std::pair{&next, Kind::Next},
          std::pair{&history, Kind::History}, std::pair{&add, Kind::Add},
          std::pair{&remove, Kind::Remove}, std::pair{&exportTo, Kind::Export},
          std::pair{&importFrom, Kind::Import}, std::pair{&quick, Kind::Quick},
          std::pair{&pause, Kind::Choice}, std::pair{&resume, Kind::Choice},
          std::pair{&skip, Kind::Choice}, std::pair{&snooze, Kind::Snooze},
          std::pair{&agenda, Kind::Agenda}, std::pair{&quickWindow, Kind::QuickWindow},
          std::pair{&syncSetup, Kind::SyncSetup}, std::pair{&sync, Kind::Sync},
          std::pair{&syncOff, Kind::SyncOff}, std::pair{&wakeStatus, Kind::WakeStatus},
          std::pair{&done, Kind::Done}}) {
        if (!parser.isSet(*option)) continue;
        command.kind = kind;
        ++actions;
    }
    if (actions > 1)
        return usageError(
            QStringLiteral("укажите одно действие: --list, --next, --agenda, --history, --add, "
                           "--remove, --export, --import, --quick, --quick-window, --pause, "
                           "--resume, --skip, --snooze, --done, --sync-setup, --sync, --sync-off "
                           "или --wake-status"));
    if (parser.isSet(dryRun) && command.kind != Kind::Quick)
        return usageError(QStringLiteral("параметр --dry-run нужен только вместе с --quick"));

    if (parser.isSet(json) && command.kind != Kind::Agenda)
        return usageError(QStringLiteral("параметр --json нужен только вместе с --agenda"));
    command.json = parser.isSet(json);

    for (const QCommandLineOption* o : {&user, &passwordFile, &noAlarms}) {
        if (parser.isSet(*o) && command.kind != Kind::SyncSetup)
            return usageError(QStringLiteral("параметр ") % dashed(o->names().first()) %
                              QStringLiteral(" нужен только вместе с --sync-setup"));
    }
    if (command.kind == Kind::SyncSetup) {
        command.server = parser.value(syncSetup);
        command.user = parser.value(user);
        command.passwordFile = parser.value(passwordFile);
        command.noAlarms = parser.isSet(noAlarms);
        if (command.user.isEmpty())
            return usageError(QStringLiteral("для --sync-setup нужно имя пользователя: --user"));
    }

    const QStringList positional = parser.positionalArguments();
    if (parser.isSet(importPrograms) && command.kind != Kind::Import)
        return usageError(
            QStringLiteral("параметр --import-programs нужен только вместе с --import"));
    if (command.kind == Kind::Export) {
        command.file = parser.value(exportTo);
        for (const QString& text : positional) {
            const std::optional<std::int16_t> id = parseTaskId(text.toUtf8());
            if (!id)
                return usageError(QStringLiteral("«") % text %
                                  QStringLiteral("» - не номер задачи"));
            command.ids.push_back(*id);
        }
    } else if (command.kind == Kind::Import) {
        command.file = parser.value(importFrom);
        command.importPrograms = parser.isSet(importPrograms);
    }
    if (command.kind == Kind::History) command.count = 20;
    if (command.kind == Kind::Agenda) command.count = 7;
    if ((command.kind == Kind::Next || command.kind == Kind::History ||
         command.kind == Kind::Agenda) &&
        positional.size() == 1) {
        bool ok = false;
        command.count = positional.first().toInt(&ok);
        if (command.kind == Kind::Agenda &&
            (!ok || command.count < 1 || command.count > MaxAgendaDays))
            return usageError(QStringLiteral("«") % positional.first() %
                              QStringLiteral("» - не число дней (от 1 до %1)").arg(MaxAgendaDays));
        if (!ok || command.count < 1)
            return usageError(QStringLiteral("«") % positional.first() %
                              (command.kind == Kind::Next
                                   ? QStringLiteral("» - не число запусков (целое от 1)")
                                   : QStringLiteral("» - не число записей (целое от 1)")));
    } else if (!positional.isEmpty() && command.kind != Kind::Export) {
        return usageError(QStringLiteral("лишний аргумент «") % positional.last() %
                          QStringLiteral("»"));
    }

    const std::pair<const QCommandLineOption*, std::int16_t> types[] = {{&onDate, TypeOnDate},
                                                                        {&onWeekday, TypeOnWeekday},
                                                                        {&daily, TypeDaily},
                                                                        {&fromDate, TypeFromDate},
                                                                        {&rule, TypeFromDate}};
    const QCommandLineOption* addOnly[] = {
        &onDate, &onWeekday, &daily,  &fromDate, &date,  &time, &weekday,   &every,    &message,
        &run,    &rule,      &except, &ahead,    &sound, &wake, &important, &untilDone};
    if (command.kind != Kind::Add) {
        for (const QCommandLineOption* o : addOnly) {
            if (parser.isSet(*o))
                return usageError(QStringLiteral("параметр ") % dashed(o->names().first()) %
                                  QStringLiteral(" нужен только вместе с --add"));
        }
    }

    switch (command.kind) {
        case Kind::Run:
            return usageError(QStringLiteral("не указано действие"));
        case Kind::Remove:
        case Kind::Choice: {
            const QCommandLineOption* given = &remove;
            for (const auto& [option, choice] :
                 {std::pair{&pause, TaskChoice::Pause}, std::pair{&resume, TaskChoice::Resume},
                  std::pair{&skip, TaskChoice::Skip}}) {
                if (!parser.isSet(*option)) continue;
                given = option;
                command.choice = choice;
            }
            const std::optional<std::int16_t> id = parseTaskId(parser.value(*given).toUtf8());
            command.id = id.value_or(0);
            if (!id)
                return usageError(QStringLiteral("«") % parser.value(*given) %
                                  QStringLiteral("» - не номер задачи"));
            return command;
        }
        case Kind::Add:
            break;
        case Kind::Snooze: {
            bool ok = false;
            command.count = parser.value(snooze).toInt(&ok);
            if (!ok || command.count < 1 || command.count > MaxSnoozeMinutes)
                return usageError(
                    QStringLiteral("«") % parser.value(snooze) %
                    QStringLiteral("» - не число минут (от 1 до %1)").arg(MaxSnoozeMinutes));
            return command;
        }
        case Kind::Quick:
            command.phrase = parser.value(quick);
            command.dryRun = parser.isSet(dryRun);
            return command;
        default:
            return command;
    }

    AddRequest& r = command.add;
    int typesGiven = 0;
    for (const auto& [option, type] : types) {
        if (!parser.isSet(*option)) continue;
        r.type = type;
        ++typesGiven;
    }
    if (typesGiven != 1)
        return usageError(
            QStringLiteral("для --add нужен ровно один тип: --on-date, --on-weekday, --daily, "
                           "--from-date или --rule"));
    if (parser.isSet(rule)) {
        // What libical cannot read is bad usage, in its words.
        const RepeatRule read = RepeatRule::read(parser.value(rule));
        if (!read.ok())
            return usageError(QStringLiteral("правило повторения «") % parser.value(rule) %
                              QStringLiteral("» не читается: ") % read.error());
        r.rule = parser.value(rule);
    }
    if (parser.isSet(except)) {
        if (r.rule.isEmpty()) return usageError(QStringLiteral("--except нужен только с --rule"));
        std::vector<DateTime> dates;
        for (const QString& item : parser.value(except).split(QLatin1Char(','))) {
            const std::optional<DateTime> d = parseDateText(item);
            // A text with a colon is a time of day, or a date with one.
            if (!d || item.contains(QLatin1Char(':')))
                return usageError(QStringLiteral("«") % item.trimmed() %
                                  QStringLiteral("» - не дата исключения (ДД.ММ.ГГГГ)"));
            dates.push_back(*d);
        }
        r.exceptions = exceptionDatesText(dates);
    }
    if (parser.isSet(date)) {
        if (r.type != TypeOnDate && r.type != TypeFromDate)
            return usageError(
                QStringLiteral("--date нужен только с --on-date, --from-date или --rule"));
        r.date = parser.value(date);
    }
    if (parser.isSet(weekday)) {
        if (r.type != TypeOnWeekday)
            return usageError(QStringLiteral("--weekday нужен только с --on-weekday"));
        r.weekday = weekdayOf(parser.value(weekday));
        if (!r.weekday)
            return usageError(QStringLiteral("«") % parser.value(weekday) %
                              QStringLiteral("» - не день недели (1-7 или название)"));
    }
    if (parser.isSet(time)) r.time = parser.value(time);
    if (parser.isSet(every)) {
        bool ok = false;
        r.every = parser.value(every).toShort(&ok);
        if (!ok)
            return usageError(QStringLiteral("«") % parser.value(every) %
                              QStringLiteral("» - не число минут"));
    }
    if (parser.isSet(ahead)) {
        bool ok = false;
        r.ahead = parser.value(ahead).toShort(&ok);
        if (!ok)
            return usageError(QStringLiteral("«") % parser.value(ahead) %
                              QStringLiteral("» - не число минут"));
    }
    r.message = parser.value(message);
    r.run = parser.value(run);
    r.sound = parser.isSet(sound);
    r.wake = parser.isSet(wake);
    r.important = parser.isSet(important);
    if (parser.isSet(untilDone)) {
        bool ok = false;
        r.untilDone = parser.value(untilDone).toShort(&ok);
        if (!ok)
            return usageError(QStringLiteral("«") % parser.value(untilDone) %
                              QStringLiteral("» - не число минут"));
    }
    return command;
}

}  // namespace velmora
