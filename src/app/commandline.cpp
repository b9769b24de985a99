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
    // The names are kept without their dash and are matched against words with a single dash. So
    // -sync counts as the toolkit's option, while --sync remains this program's own command.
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
    // A value joined with an equals sign is cut off before the lookup: -style=fusion is looked up
    // as style. Without the sign indexOf gives -1 and the whole name is kept.
    name = name.left(name.indexOf(QLatin1Char('=')) < 0 ? name.size() : name.indexOf('='));
    return names.contains(name);
}

// One letter takes one dash and a longer name takes two: h becomes -h, help becomes --help.
QString dashed(const QString& name) {
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// QCommandLineParser words its errors in English: say them in Russian.
QString parserError(const QCommandLineParser& parser) {
    // Unknown names come from the parser as a list, so they are handled first and need no text
    // matching. The other errors can be told apart by their English wording alone.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return QStringLiteral("неизвестный параметр ") % dashed(unknown.first());
    const QString text = parser.errorText();
    // Takes what stands between the first pair of single quotes in the parser's message. The name
    // is used as it is quoted there, so it does not go through dashed.
    static const QRegularExpression quotedName(QStringLiteral("'([^']*)'"));
    const QString name = quotedName.match(text).captured(1);
    if (text.startsWith(QStringLiteral("Missing value")))
        return QStringLiteral("у параметра ") % name % QStringLiteral(" нет значения");
    if (text.startsWith(QStringLiteral("Unexpected value")))
        return QStringLiteral("параметру ") % name % QStringLiteral(" значение не нужно");
    // A message with neither known beginning still reaches the user, quoted whole. If the
    // toolkit's wording changes, errors end up here instead of being lost.
    return QStringLiteral("неверная командная строка (") % text % QLatin1Char(')');
}

// A weekday by number (1 Monday ... 7 Sunday) or by name, in any case.
std::optional<std::int16_t> weekdayOf(const QString& text) {
    bool ok = false;
    const int n = text.toInt(&ok);
    // A text that reads as a number is decided here and is not tried as a name: 3 gives Wednesday,
    // 8 gives no weekday.
    if (ok) return n >= 1 && n <= 7 ? std::optional<std::int16_t>(n) : std::nullopt;
    // The names have to be filled in before the loop compares with them. The array is indexed by
    // weekday number, so the loop starts at 1 and its index is the answer.
    fillWeekdayNames();
    for (std::int16_t i = 1; i <= 7; ++i)
        if (WeekdayNames[static_cast<std::size_t>(i)].compare(text.trimmed(),
                                                              Qt::CaseInsensitive) == 0)
            return i;
    return std::nullopt;
}

}  // namespace

// Status 2 marks a command line that could not be accepted and adds a pointer to the help. The
// parsing functions below return this result as their refusal.
CommandLineResult usageError(const QString& message) {
    return {
        2,
        {},
        QStringLiteral("velmora: ") % message % QStringLiteral("\nПодробнее: velmora --help\n")};
}

// Status 1 is for a command that was understood but could not be carried out, hence no pointer to
// the help.
CommandLineResult commandFailure(const QString& message) {
    return {1, {}, QStringLiteral("velmora: ") % message % QLatin1Char('\n')};
}

namespace {

// Every option of the command line, made once for each parse.
struct Options {
    const QCommandLineOption help{QStringList{QStringLiteral("h"), QStringLiteral("help")}};
    const QCommandLineOption version{QStringLiteral("version")};
    const QCommandLineOption list{QStringLiteral("list")};
    const QCommandLineOption next{QStringLiteral("next")};
    const QCommandLineOption history{QStringLiteral("history")};
    const QCommandLineOption add{QStringLiteral("add")};
    // The third argument names a value, and naming one is what makes the option take it. Options
    // built from a name alone are plain flags, and giving them a value is a parser error.
    const QCommandLineOption remove{QStringLiteral("remove"), QString(), QStringLiteral("ID")};
    const QCommandLineOption pause{QStringLiteral("pause"), QString(), QStringLiteral("ID")};
    const QCommandLineOption resume{QStringLiteral("resume"), QString(), QStringLiteral("ID")};
    const QCommandLineOption skip{QStringLiteral("skip"), QString(), QStringLiteral("ID")};
    const QCommandLineOption ahead{QStringLiteral("ahead"), QString(), QStringLiteral("minutes")};
    const QCommandLineOption onDate{QStringLiteral("on-date")};
    const QCommandLineOption onWeekday{QStringLiteral("on-weekday")};
    const QCommandLineOption daily{QStringLiteral("daily")};
    const QCommandLineOption fromDate{QStringLiteral("from-date")};
    const QCommandLineOption date{QStringLiteral("date"), QString(), QStringLiteral("date")};
    const QCommandLineOption time{QStringLiteral("time"), QString(), QStringLiteral("time")};
    const QCommandLineOption weekday{QStringLiteral("weekday"), QString(), QStringLiteral("day")};
    const QCommandLineOption every{QStringLiteral("every"), QString(), QStringLiteral("minutes")};
    const QCommandLineOption message{QStringLiteral("message"), QString(), QStringLiteral("text")};
    const QCommandLineOption run{QStringLiteral("run"), QString(), QStringLiteral("command")};
    const QCommandLineOption sound{QStringLiteral("sound")};
    const QCommandLineOption important{QStringLiteral("important")};
    const QCommandLineOption untilDone{QStringLiteral("until-done"), QString(),
                                       QStringLiteral("minutes")};
    const QCommandLineOption done{QStringLiteral("done")};
    const QCommandLineOption exportTo{QStringLiteral("export"), QString(), QStringLiteral("file")};
    const QCommandLineOption importFrom{QStringLiteral("import"), QString(),
                                        QStringLiteral("file")};
    const QCommandLineOption importPrograms{QStringLiteral("import-programs")};
    const QCommandLineOption rule{QStringLiteral("rule"), QString(), QStringLiteral("rule")};
    const QCommandLineOption except{QStringLiteral("except"), QString(), QStringLiteral("dates")};
    const QCommandLineOption quick{QStringLiteral("quick"), QString(), QStringLiteral("phrase")};
    const QCommandLineOption dryRun{QStringLiteral("dry-run")};
    const QCommandLineOption snooze{QStringLiteral("snooze"), QString(), QStringLiteral("minutes")};
    const QCommandLineOption agenda{QStringLiteral("agenda")};
    const QCommandLineOption json{QStringLiteral("json")};
    const QCommandLineOption quickWindow{QStringLiteral("quick-window")};
    const QCommandLineOption wake{QStringLiteral("wake")};
    const QCommandLineOption wakeStatus{QStringLiteral("wake-status")};
    const QCommandLineOption syncSetup{QStringLiteral("sync-setup"), QString(),
                                       QStringLiteral("URL")};
    const QCommandLineOption user{QStringLiteral("user"), QString(), QStringLiteral("name")};
    const QCommandLineOption passwordFile{QStringLiteral("sync-password-file"), QString(),
                                          QStringLiteral("file")};
    const QCommandLineOption noAlarms{QStringLiteral("no-alarms")};
    const QCommandLineOption acceptCertificate{QStringLiteral("accept-certificate"), QString(),
                                               QStringLiteral("SHA256")};
    const QCommandLineOption sync{QStringLiteral("sync")};
    const QCommandLineOption syncOff{QStringLiteral("sync-off")};

    void addTo(QCommandLineParser& parser) const {
        // The parser knows just the options listed here. A new member must be added to this list
        // as well, or the command line refuses it as unknown.
        parser.addOptions(
            {help,         version,   list,        next,           history,
             add,          remove,    pause,       resume,         skip,
             onDate,       onWeekday, daily,       fromDate,       date,
             time,         weekday,   every,       message,        run,
             ahead,        exportTo,  importFrom,  importPrograms, quick,
             dryRun,       rule,      except,      sound,          snooze,
             agenda,       json,      quickWindow, syncSetup,      user,
             passwordFile, noAlarms,  sync,        syncOff,        wake,
             wakeStatus,   important, untilDone,   done,           acceptCertificate});
        // This declaration serves the parser's usage text and does not limit what is accepted.
        // Stray words are refused later, in readCount.
        parser.addPositionalArgument(QStringLiteral("N"), {}, QStringLiteral("[N]"));
    }
};

using Refusal = std::optional<CommandLineResult>;

// The arguments put into the shape the parser reads.
QStringList normalised(QStringList given) {
    // "--quick --dry-run PHRASE" is how the help reads: the parser would take
    // --dry-run for the phrase, so the two are read as "--dry-run --quick PHRASE".
    for (qsizetype i = 0; i + 1 < given.size(); ++i) {
        // Swapping puts --quick directly before its phrase, where the parser looks for the value.
        // The bound i + 1 keeps the look at the next word inside the list, also when the list is
        // empty.
        if (given[i] == QLatin1String("--quick") && given[i + 1] == QLatin1String("--dry-run"))
            given.swapItemsAt(i, i + 1);
    }
    // --until-done takes its minutes only when a word that is no option
    // follows (a negative number is a value too); alone it means the default.
    for (qsizetype i = 0; i < given.size(); ++i) {
        // A word that already carries its value, such as --until-done=15, is not equal to the bare
        // name and passes unchanged.
        if (given[i] != QLatin1String("--until-done")) continue;
        // 15 and -5 count as values, while --sound and a lone dash do not. The size test comes
        // before the look at the second character, which a lone dash does not have.
        const bool valueFollows =
            i + 1 < given.size() && (!given[i + 1].startsWith(QLatin1Char('-')) ||
                                     (given[i + 1].size() > 1 && given[i + 1][1].isDigit()));
        if (valueFollows) {
            // The value is joined on because the parser takes the option as one that needs a
            // value: --until-done 15 becomes --until-done=15. Removing the separate word keeps it
            // from being read again as an argument of its own.
            given[i] += QLatin1Char('=') + given[i + 1];
            given.removeAt(i + 1);
        } else {
            given[i] += QStringLiteral("=%1").arg(TaskOptions::DefaultUntilDoneMinutes);
        }
    }
    return given;
}

// The parser lists an option's name once for each time it was given, so a count above 1 means a
// repeat. Without this refusal value() would quietly use the last one: --time 10:00 --time 11:00
// would mean 11:00.
Refusal repeatedOption(const QCommandLineParser& parser) {
    for (const QString& name : parser.optionNames()) {
        if (parser.optionNames().count(name) > 1)
            return usageError(QStringLiteral("параметр ") % dashed(name) %
                              QStringLiteral(" указан больше одного раза"));
    }
    return std::nullopt;
}

// Which command the options name: at most one.
Refusal readKind(const QCommandLineParser& parser, const Options& o, Kind& kind) {
    // Options are counted, not kinds, because --pause, --resume and --skip share Kind::Choice.
    // That is how --pause 3 --skip 3 is refused although both name the same kind. When no option
    // is set, kind keeps the value it came with.
    int actions = 0;
    for (const auto& [option, named] :
         {std::pair{&o.list, Kind::List}, std::pair{&o.next, Kind::Next},
          std::pair{&o.history, Kind::History}, std::pair{&o.add, Kind::Add},
          std::pair{&o.remove, Kind::Remove}, std::pair{&o.exportTo, Kind::Export},
          std::pair{&o.importFrom, Kind::Import}, std::pair{&o.quick, Kind::Quick},
          std::pair{&o.pause, Kind::Choice}, std::pair{&o.resume, Kind::Choice},
          std::pair{&o.skip, Kind::Choice}, std::pair{&o.snooze, Kind::Snooze},
          std::pair{&o.agenda, Kind::Agenda}, std::pair{&o.quickWindow, Kind::QuickWindow},
          std::pair{&o.syncSetup, Kind::SyncSetup}, std::pair{&o.sync, Kind::Sync},
          std::pair{&o.syncOff, Kind::SyncOff}, std::pair{&o.wakeStatus, Kind::WakeStatus},
          std::pair{&o.done, Kind::Done}}) {
        if (!parser.isSet(*option)) continue;
        kind = named;
        ++actions;
    }
    if (actions > 1)
        return usageError(
            QStringLiteral("укажите одно действие: --list, --next, --agenda, --history, --add, "
                           "--remove, --export, --import, --quick, --quick-window, --pause, "
                           "--resume, --skip, --snooze, --done, --sync-setup, --sync, --sync-off "
                           "или --wake-status"));
    return std::nullopt;
}

// An option given without the command it belongs to; owners lists the
// commands whose options are checked, in the order their refusals come.
Refusal optionOfAnotherCommand(const QCommandLineParser& parser, const Options& o, Kind kind,
                               std::initializer_list<Kind> owners) {
    struct Belonging {
        const QCommandLineOption* option;
        Kind owner;
    };
    // Ties an option to the one command that may carry it. Within an owner the order here decides
    // which misplaced option is named first: --date before --time, for instance. An option missing
    // from this table would be silently ignored with other commands.
    const Belonging belongings[] = {{&o.dryRun, Kind::Quick},
                                    {&o.json, Kind::Agenda},
                                    {&o.user, Kind::SyncSetup},
                                    {&o.passwordFile, Kind::SyncSetup},
                                    {&o.noAlarms, Kind::SyncSetup},
                                    {&o.acceptCertificate, Kind::SyncSetup},
                                    {&o.importPrograms, Kind::Import},
                                    {&o.onDate, Kind::Add},
                                    {&o.onWeekday, Kind::Add},
                                    {&o.daily, Kind::Add},
                                    {&o.fromDate, Kind::Add},
                                    {&o.date, Kind::Add},
                                    {&o.time, Kind::Add},
                                    {&o.weekday, Kind::Add},
                                    {&o.every, Kind::Add},
                                    {&o.message, Kind::Add},
                                    {&o.run, Kind::Add},
                                    {&o.rule, Kind::Add},
                                    {&o.except, Kind::Add},
                                    {&o.ahead, Kind::Add},
                                    {&o.sound, Kind::Add},
                                    {&o.wake, Kind::Add},
                                    {&o.important, Kind::Add},
                                    {&o.untilDone, Kind::Add}};
    // Supplies the command's name for the refusal text. An owner passed by the caller needs an
    // entry here, otherwise the message would end without a name.
    const std::pair<Kind, const QCommandLineOption*> ownerOptions[] = {
        {Kind::Quick, &o.quick},
        {Kind::Agenda, &o.agenda},
        {Kind::SyncSetup, &o.syncSetup},
        {Kind::Import, &o.importFrom},
        {Kind::Add, &o.add}};
    for (const Kind owner : owners) {
        // Options of the command actually given are in their right place, so that owner is passed
        // over. For --list --json the owner Agenda is checked, and the refusal says that --json
        // goes with --agenda.
        if (kind == owner) continue;
        QString ownerName;
        for (const auto& [k, option] : ownerOptions)
            if (k == owner) ownerName = dashed(option->names().first());
        for (const Belonging& b : belongings) {
            if (b.owner == owner && parser.isSet(*b.option))
                return usageError(QStringLiteral("параметр ") % dashed(b.option->names().first()) %
                                  QStringLiteral(" нужен только вместе с ") % ownerName);
        }
    }
    return std::nullopt;
}

Refusal readSyncSetup(const QCommandLineParser& parser, const Options& o, Command& command) {
    command.server = parser.value(o.syncSetup);
    command.user = parser.value(o.user);
    command.passwordFile = parser.value(o.passwordFile);
    command.noAlarms = parser.isSet(o.noAlarms);
    command.certificate = parser.value(o.acceptCertificate);
    // The user name is the one value required here. The password file and the certificate are
    // optional and stay empty when not given; all the texts are stored as typed.
    if (command.user.isEmpty())
        return usageError(QStringLiteral("для --sync-setup нужно имя пользователя: --user"));
    return std::nullopt;
}

// The file of --export or --import, and the tasks --export is limited to.
Refusal readTransfer(const QCommandLineParser& parser, const Options& o, Command& command) {
    if (command.kind == Kind::Export) {
        command.file = parser.value(o.exportTo);
        // For an export the words without dashes are task IDs, and the first one that is no ID
        // refuses the whole line. No words leaves ids empty, which the export takes as all tasks.
        // Repeated IDs are kept here and dropped by the export.
        for (const QString& text : parser.positionalArguments()) {
            const std::optional<std::int16_t> id = parseTaskId(text.toUtf8());
            if (!id)
                return usageError(QStringLiteral("«") % text %
                                  QStringLiteral("» - не номер задачи"));
            command.ids.push_back(*id);
        }
    } else if (command.kind == Kind::Import) {
        command.file = parser.value(o.importFrom);
        command.importPrograms = parser.isSet(o.importPrograms);
    }
    return std::nullopt;
}

// The count of --next, --history and --agenda; other words are refused.
Refusal readCount(const QCommandLineParser& parser, Command& command) {
    const QStringList positional = parser.positionalArguments();
    // The defaults are set before the argument is looked at, so --history alone means 20 records
    // and --agenda alone 7 days. Next is not given one here and keeps the count the command came
    // with.
    if (command.kind == Kind::History) command.count = 20;
    if (command.kind == Kind::Agenda) command.count = 7;
    if ((command.kind == Kind::Next || command.kind == Kind::History ||
         command.kind == Kind::Agenda) &&
        positional.size() == 1) {
        bool ok = false;
        command.count = positional.first().toInt(&ok);
        // The agenda has an upper bound and its own wording, so it is judged before the shared
        // check. --agenda 0 is refused here, while --history 0 passes on to the check below.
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
        // Reached by a command that takes no count, and by one given several words: --next 3 4 is
        // refused with 4 named, as the last word is the one shown. Export is exempt because
        // readTransfer has already read its words as IDs.
        return usageError(QStringLiteral("лишний аргумент «") % positional.last() %
                          QStringLiteral("»"));
    }
    return std::nullopt;
}

// The task of --remove, --pause, --resume or --skip, and which of them.
Refusal readTaskChoice(const QCommandLineParser& parser, const Options& o, Command& command) {
    // Starts from --remove, which is right when none of the other three is set. readKind has
    // already refused combinations, so at most one turn of the loop changes it, and for a removal
    // command.choice is left alone.
    const QCommandLineOption* given = &o.remove;
    for (const auto& [option, choice] :
         {std::pair{&o.pause, TaskChoice::Pause}, std::pair{&o.resume, TaskChoice::Resume},
          std::pair{&o.skip, TaskChoice::Skip}}) {
        if (!parser.isSet(*option)) continue;
        given = option;
        command.choice = choice;
    }
    const std::optional<std::int16_t> id = parseTaskId(parser.value(*given).toUtf8());
    command.id = id.value_or(0);
    if (!id)
        return usageError(QStringLiteral("«") % parser.value(*given) %
                          QStringLiteral("» - не номер задачи"));
    return std::nullopt;
}

Refusal readSnooze(const QCommandLineParser& parser, const Options& o, Command& command) {
    bool ok = false;
    command.count = parser.value(o.snooze).toInt(&ok);
    // A text that is no number, a count below 1 and a count above the limit share one refusal,
    // which names the accepted range.
    if (!ok || command.count < 1 || command.count > MaxSnoozeMinutes)
        return usageError(QStringLiteral("«") % parser.value(o.snooze) %
                          QStringLiteral("» - не число минут (от 1 до %1)").arg(MaxSnoozeMinutes));
    return std::nullopt;
}

// A number of minutes as the task's fields hold it.
template <typename Field>
Refusal readMinutes(const QCommandLineParser& parser, const QCommandLineOption& option,
                    Field& minutes) {
    bool ok = false;
    // toShort refuses what does not fit 16 bits instead of wrapping: 32767 is read, 32768 is
    // reported as not a number of minutes. A negative number such as -5 passes, as no sign is
    // checked here.
    minutes = parser.value(option).toShort(&ok);
    if (!ok)
        return usageError(QStringLiteral("«") % parser.value(option) %
                          QStringLiteral("» - не число минут"));
    return std::nullopt;
}

// Exactly one type of the task of --add; --rule is a task from a date.
Refusal readTaskType(const QCommandLineParser& parser, const Options& o, AddRequest& r) {
    // --rule stands as a type of its own although it maps to the same value as --from-date. Giving
    // both therefore counts as two types and is refused.
    const std::pair<const QCommandLineOption*, std::int16_t> types[] = {
        {&o.onDate, TypeOnDate},
        {&o.onWeekday, TypeOnWeekday},
        {&o.daily, TypeDaily},
        {&o.fromDate, TypeFromDate},
        {&o.rule, TypeFromDate}};
    int typesGiven = 0;
    for (const auto& [option, type] : types) {
        if (!parser.isSet(*option)) continue;
        r.type = type;
        ++typesGiven;
    }
    // Both none and several are refused here, so the code after this call can rely on r.type
    // having been set by exactly one option.
    if (typesGiven != 1)
        return usageError(
            QStringLiteral("для --add нужен ровно один тип: --on-date, --on-weekday, --daily, "
                           "--from-date или --rule"));
    return std::nullopt;
}

// The repeat rule of --add and the dates it skips.
Refusal readRule(const QCommandLineParser& parser, const Options& o, AddRequest& r) {
    if (parser.isSet(o.rule)) {
        // What libical cannot read is bad usage, in its words.
        const RepeatRule read = RepeatRule::read(parser.value(o.rule));
        if (!read.ok())
            return usageError(QStringLiteral("правило повторения «") % parser.value(o.rule) %
                              QStringLiteral("» не читается: ") % read.error());
        r.rule = parser.value(o.rule);
    }
    if (parser.isSet(o.except)) {
        // Looks at the rule stored just above, so the rule has to be read before its exceptions.
        if (r.rule.isEmpty()) return usageError(QStringLiteral("--except нужен только с --rule"));
        std::vector<DateTime> dates;
        // split keeps empty items, so a doubled or trailing comma produces an empty text that must
        // pass the same check as the dates. One refused item refuses the whole list.
        for (const QString& item : parser.value(o.except).split(QLatin1Char(','))) {
            const std::optional<DateTime> d = parseDateText(item);
            // A text with a colon is a time of day, or a date with one.
            if (!d || item.contains(QLatin1Char(':')))
                return usageError(QStringLiteral("«") % item.trimmed() %
                                  QStringLiteral("» - не дата исключения (ДД.ММ.ГГГГ)"));
            dates.push_back(*d);
        }
        // The dates are written out anew from their parsed values, so the request does not depend
        // on how the user spaced them.
        r.exceptions = exceptionDatesText(dates);
    }
    return std::nullopt;
}

// When the task of --add fires: its date or weekday, time and repetition.
Refusal readWhen(const QCommandLineParser& parser, const Options& o, AddRequest& r) {
    if (parser.isSet(o.date)) {
        // Depends on r.type, which readTaskType has set by now. A rule passes because its type is
        // TypeFromDate. The date text itself is taken as typed and is not checked at this point.
        if (r.type != TypeOnDate && r.type != TypeFromDate)
            return usageError(
                QStringLiteral("--date нужен только с --on-date, --from-date или --rule"));
        r.date = parser.value(o.date);
    }
    if (parser.isSet(o.weekday)) {
        if (r.type != TypeOnWeekday)
            return usageError(QStringLiteral("--weekday нужен только с --on-weekday"));
        // weekdayOf gives no value for an unknown day, and the test below turns that into a
        // refusal: 7 is accepted, 0 is not.
        r.weekday = weekdayOf(parser.value(o.weekday));
        if (!r.weekday)
            return usageError(QStringLiteral("«") % parser.value(o.weekday) %
                              QStringLiteral("» - не день недели (1-7 или название)"));
    }
    if (parser.isSet(o.time)) r.time = parser.value(o.time);
    if (parser.isSet(o.every))
        if (Refusal refusal = readMinutes(parser, o.every, r.every)) return refusal;
    if (parser.isSet(o.ahead))
        if (Refusal refusal = readMinutes(parser, o.ahead, r.ahead)) return refusal;
    return std::nullopt;
}

// The task's fields of --add.
Refusal readAddRequest(const QCommandLineParser& parser, const Options& o, AddRequest& r) {
    // The type goes first because readWhen judges --date and --weekday by it. The first refusal
    // ends the reading, and the request may then be partly filled, which does no harm as the
    // caller returns the refusal instead.
    if (Refusal refusal = readTaskType(parser, o, r)) return refusal;
    if (Refusal refusal = readRule(parser, o, r)) return refusal;
    if (Refusal refusal = readWhen(parser, o, r)) return refusal;
    // An option that was not given yields an empty text, so message and run may both be empty
    // after this. That is not refused here.
    r.message = parser.value(o.message);
    r.run = parser.value(o.run);
    r.sound = parser.isSet(o.sound);
    r.wake = parser.isSet(o.wake);
    r.important = parser.isSet(o.important);
    // normalised has joined a value to the option by now, so --until-done alone arrives with the
    // default minutes and needs no case of its own.
    if (parser.isSet(o.untilDone))
        if (Refusal refusal = readMinutes(parser, o.untilDone, r.untilDone)) return refusal;
    return std::nullopt;
}

// What the command itself takes.
Refusal readCommandValues(const QCommandLineParser& parser, const Options& o, Command& command) {
    switch (command.kind) {
        case Kind::Run:
            // No command was named. Options that need one were refused earlier and so were stray
            // words, so this is what a line holding just -- comes to.
            return usageError(QStringLiteral("не указано действие"));
        case Kind::Remove:
        case Kind::Choice:
            return readTaskChoice(parser, o, command);
        case Kind::Add:
            return readAddRequest(parser, o, command.add);
        case Kind::Snooze:
            return readSnooze(parser, o, command);
        case Kind::Quick:
            command.phrase = parser.value(o.quick);
            command.dryRun = parser.isSet(o.dryRun);
            return std::nullopt;
        // The remaining commands either take no values or had them read before this call, by
        // readSyncSetup, readTransfer or readCount.
        default:
            return std::nullopt;
    }
}

}  // namespace

// Gives either a command to carry out or a finished result to print, such as a refusal or the
// version. The steps share one Command that they fill in turn, and a refusal drops it. Later steps
// rely on what earlier ones ruled out, so their order is part of how it works.
std::variant<Command, CommandLineResult> parseCommandLine(const QStringList& arguments) {
    // Just the first argument is tested for being the toolkit's. When it is, or when there are no
    // arguments, the default command is returned and the rest of the line is not examined.
    if (arguments.isEmpty() || isToolkitOption(arguments.first())) return Command{};

    const Options o;
    QCommandLineParser parser;
    o.addTo(parser);
    // The parser takes the first item for the program's name and skips it, so one is put in front;
    // without it the user's first argument would be lost. parse reports errors back, where process
    // would end the program itself.
    if (!parser.parse(QStringList{QStringLiteral("velmora")} + normalised(arguments)))
        return usageError(parserError(parser));
    if (Refusal refusal = repeatedOption(parser)) return *refusal;
    // The help names the task file, which only the folder given to runCommand knows.
    if (parser.isSet(o.help)) {
        Command command;
        command.kind = Kind::Help;
        return command;
    }
    if (parser.isSet(o.version))
        return CommandLineResult{0, versionTitle() % QLatin1Char('\n'), {}};

    Command command;
    // The refusals come in this order: the first that applies is said.
    if (Refusal refusal = readKind(parser, o, command.kind)) return *refusal;
    // The owners are split over three calls so that refusals of other kinds can come between them.
    // These three come before any value is read.
    if (Refusal refusal = optionOfAnotherCommand(parser, o, command.kind,
                                                 {Kind::Quick, Kind::Agenda, Kind::SyncSetup}))
        return *refusal;
    // Needs no test of the kind: the call above has refused --json without --agenda.
    command.json = parser.isSet(o.json);
    if (command.kind == Kind::SyncSetup)
        if (Refusal refusal = readSyncSetup(parser, o, command)) return *refusal;
    if (Refusal refusal = optionOfAnotherCommand(parser, o, command.kind, {Kind::Import}))
        return *refusal;
    // This goes before readCount, which leaves the words of an export alone on the understanding
    // that they were read here.
    if (Refusal refusal = readTransfer(parser, o, command)) return *refusal;
    if (Refusal refusal = readCount(parser, command)) return *refusal;
    // Comes after the count, so a stray word is named before a misplaced option of --add: --list
    // foo --sound complains about foo.
    if (Refusal refusal = optionOfAnotherCommand(parser, o, command.kind, {Kind::Add}))
        return *refusal;
    if (Refusal refusal = readCommandValues(parser, o, command)) return *refusal;
    return command;
}

}  // namespace velmora
