// SPDX-License-Identifier: GPL-3.0-or-later
// Files written by hand after what calendars produce: each gives the task or
// the report line the table says. Bad files are refused as a whole.
// The tests run in Europe/Berlin (add_velmora_test).
#include "ical/calendarreader.h"

#include "childprocess.h"
#include "qtprinters.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cctype>
#include <cstdint>
#include <new>
#include <ostream>
#include <string>

namespace velmora {
namespace {

// Friday 25 December 2026.
const DateTime Today = DateTime::fromDate(2026, 12, 25);

// Takes whole components, time zones and to-dos as well as events, each ending in CRLF. The
// closing line it adds is 15 bytes long, which the test for cut files relies on.
QByteArray calendar(const QByteArray& body) {
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Hand//EN\r\n" + body +
                      "END:VCALENDAR\r\n";
    return text;
}

// What Outlook writes for New York: the zone in the file under its own name.
const char* const EasternZone =
    "BEGIN:VTIMEZONE\r\nTZID:Eastern Standard Time\r\n"
    "BEGIN:STANDARD\r\nDTSTART:16010101T020000\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\n"
    "RRULE:FREQ=YEARLY;BYDAY=1SU;BYMONTH=11\r\nEND:STANDARD\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:16010101T020000\r\nTZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\n"
    "RRULE:FREQ=YEARLY;BYDAY=2SU;BYMONTH=3\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";

// One file and what reading it must give. The defaults describe a plain one-off task without rule,
// reminder or warning, so a row sets just the fields where it differs.
struct Fixture {
    // The name is kept as a bare pointer, so it must be a string literal: the rows outlive the
    // function that builds them.
    Fixture(const char* n, QByteArray b) : name(n), body(std::move(b)) {}
    const char* name;
    QByteArray body;
    // This chooses the branch of the test. When it is set, no task may exist and the task fields
    // below are not compared; the warning still is.
    const char* notImported = nullptr;  // a part of the reason; nothing: a task
    std::int16_t type = TypeOnDate;
    const char* date = "";
    const char* time = "";
    const char* rule = "";
    // Just the number of left-out occurrences; their exact times are compared in
    // ExceptionDatesAreLocalOccurrences.
    std::size_t exceptions = 0;
    // Minutes before the start. Left empty it means that the task must have no reminder, which is
    // not the same as a reminder at 0 minutes.
    std::optional<int> ahead;
    const char* warning = nullptr;  // a part of the one warning; nothing: none
    // The SUMMARY that event() writes, so rows built with event() need to set it only when a
    // description is added.
    const char* message = "Событие";
    // Minutes between firings within a day: 120 for every two hours, 0 for a task that does not
    // repeat by the hour.
    std::int16_t every = 0;
};

// The UID is the same at each call. Two of these events in one file are therefore a repeated UID,
// or, with a RECURRENCE-ID, an event and its changed occurrence; later tests use both.
QByteArray event(const QByteArray& lines) {
    return "BEGIN:VEVENT\r\nUID:fixture@example.org\r\nDTSTAMP:20261201T100000Z\r\n"
           "SUMMARY:Событие\r\n" +
           lines + "END:VEVENT\r\n";
}

// Each row has its own block so that the name x can be used again. A row's place in the list
// becomes the number at the end of its test name, so inserting a row renames those after it.
std::vector<Fixture> fixtures() {
    std::vector<Fixture> f;
    {
        // A time with neither Z nor TZID is taken as local time and comes through unchanged.
        Fixture x{"floating time, once", event("DTSTART:20270201T093000\r\n")};
        x.date = "01.02.2027";
        x.time = "09:30";
        f.push_back(x);
    }
    {
        // Berlin is two hours ahead of UTC in June, so 12:00Z becomes 14:00. The end time is
        // dropped without a warning.
        Fixture x{"UTC, once: local summer time",
                  event("DTSTART:20270601T120000Z\r\nDTEND:20270601T130000Z\r\n")};
        x.date = "01.06.2027";
        x.time = "14:00";
        f.push_back(x);
    }
    {
        // Tokyo is nine hours ahead of UTC: 08:00 there on 1 February is 23:00 UTC on 31 January,
        // which is midnight in Berlin as 1 February begins.
        Fixture x{"another zone (Tokyo), once: exact in local time, the day before",
                  event("DTSTART;TZID=Asia/Tokyo:20270201T080000\r\n")};
        x.date = "01.02.2027";
        x.time = "00:00";
        f.push_back(x);
    }
    {
        // The zone's rules come from the file. 09:00 at -0500 is 14:00 UTC, 15:00 in Berlin. New
        // York changes on 14 March, so on Monday the 15th 09:00 is 13:00 UTC, and Berlin, still on
        // winter time, has 14:00.
        Fixture x{
            "Outlook's New York zone, weekly: kept, the weeks that differ said",
            QByteArray(EasternZone) + event("DTSTART;TZID=Eastern Standard Time:20270104T090000\r\n"
                                            "RRULE:FREQ=WEEKLY;BYDAY=MO\r\n")};
        x.type = TypeFromDate;
        x.date = "04.01.2027";
        x.time = "15:00";
        x.rule = "FREQ=WEEKLY;BYDAY=MO";
        x.warning = "в 15:00, но с 15.03.2027 событие там придётся здесь на 14:00";
        f.push_back(x);
    }
    {
        // The clocks change on 29 March 2026, but in both places at once, so no warning is due. A
        // plain daily repetition needs no rule text: the type and the start date say it all.
        Fixture x{"the machine's own zone, daily: no difference",
                  event("DTSTART;TZID=Europe/Berlin:20260301T070000\r\nRRULE:FREQ=DAILY\r\n")};
        x.type = TypeFromDate;
        x.date = "01.03.2026";
        x.time = "07:00";
        f.push_back(x);
    }
    {
        // Monday 20:00 in Los Angeles is 04:00 UTC and 05:00 in Berlin on Tuesday. A task with
        // BYDAY=MO would fire on the wrong day, so the event is refused rather than shifted.
        Fixture x{"a zone whose Monday evening is here Tuesday: weekdays cannot follow",
                  event("DTSTART;TZID=America/Los_Angeles:20270104T200000\r\n"
                        "RRULE:FREQ=WEEKLY;BYDAY=MO\r\n")};
        x.notImported = "приходится на другой день";
        f.push_back(x);
    }
    {
        // There is no falling back to local time, which would give a task at a wrong hour; the
        // reason quotes the zone as the file wrote it.
        Fixture x{"an unknown zone", event("DTSTART;TZID=Mars/Olympus:20270104T200000\r\n")};
        x.notImported = "неизвестный часовой пояс «Mars/Olympus»";
        f.push_back(x);
    }
    {
        // libical would work out a change every three hours since 1601 up to
        // the event's year: gigabytes and seconds (found by the fuzz target).
        Fixture x{"a zone of the file's own that changes more often than yearly",
                  "BEGIN:VTIMEZONE\r\nTZID:Fast\r\nBEGIN:STANDARD\r\nDTSTART:16010101T020000\r\n"
                  "RRULE:FREQ=HOURLY;INTERVAL=3\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\n"
                  "END:STANDARD\r\nEND:VTIMEZONE\r\n" +
                      event("DTSTART;TZID=Fast:20540204T090000\r\n")};
        // The zone's definition is not used, so its name is as unknown to the event as one that
        // the file never defined.
        x.notImported = "неизвестный часовой пояс «Fast»";
        f.push_back(x);
    }
    {
        // A date without a time becomes a task at 00:00, and the warning tells the user so. DTEND
        // names the day after the last one, so this is a single day.
        Fixture x{"all-day, yearly: kept at midnight",
                  event("DTSTART;VALUE=DATE:20270308\r\nDTEND;VALUE=DATE:20270309\r\n"
                        "RRULE:FREQ=YEARLY\r\n")};
        x.type = TypeFromDate;
        x.date = "08.03.2027";
        x.time = "00:00";
        x.rule = "FREQ=YEARLY";
        x.warning = "на весь день";
        f.push_back(x);
    }
    {
        // East of UTC the end's 19:00 UTC is 20:00 here: the last evening stays.
        Fixture x{"floating time, UNTIL in UTC: the end in local time",
                  event("DTSTART:20270112T200000\r\nRRULE:FREQ=DAILY;UNTIL=20270115T190000Z\r\n")};
        x.type = TypeFromDate;
        x.date = "12.01.2027";
        x.time = "20:00";
        // The end is written in local time, without Z, like the start. Left at 19:00 it would fall
        // before the 20:00 firing of 15 January and cut off that evening.
        x.rule = "FREQ=DAILY;UNTIL=20270115T200000";
        f.push_back(x);
    }
    {
        // The start is a Monday before Today, as in the plain weekly row further down, but a
        // weekday task would also fire outside June and July. The rule is therefore kept whole,
        // with the start date.
        Fixture x{"weekly in June and July only, begun: not every Monday",
                  event("DTSTART:20260601T090000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO;BYMONTH=6,7\r\n")};
        x.type = TypeFromDate;
        x.date = "01.06.2026";
        x.time = "09:00";
        x.rule = "FREQ=WEEKLY;BYDAY=MO;BYMONTH=6,7";
        f.push_back(x);
    }
    {
        // BYSETPOS picks one day out of each week's set, which a plain weekday task cannot
        // express, so the event stays a dated task with its rule although it has begun.
        Fixture x{"weekly, the first of Monday and Tuesday, begun: not every Monday",
                  event("DTSTART:20260105T090000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,TU;BYSETPOS=1\r\n")};
        x.type = TypeFromDate;
        x.date = "05.01.2026";
        x.time = "09:00";
        x.rule = "FREQ=WEEKLY;BYDAY=MO,TU;BYSETPOS=1";
        f.push_back(x);
    }
    {
        // Two dates from the list and one from the second line make three. Unlike the plain daily
        // row above, this one keeps FREQ=DAILY as its rule, since there are occurrences to leave
        // out.
        Fixture x{"EXDATEs: a list, another line, a date alone",
                  event("DTSTART:20270104T080000\r\nRRULE:FREQ=DAILY\r\n"
                        "EXDATE:20270105T080000,20270107T080000\r\n"
                        "EXDATE;VALUE=DATE:20270110\r\n")};
        x.type = TypeFromDate;
        x.date = "04.01.2027";
        x.time = "08:00";
        x.rule = "FREQ=DAILY";
        x.exceptions = 3;
        f.push_back(x);
    }
    {
        // 7 December 2026 is a Monday before Today, so nothing is lost by dropping the start: the
        // task is just "Mondays at 10:00", with date and rule empty. A start still ahead must be
        // kept, as in the row with a second RRULE.
        Fixture x{"a plain weekly event that has begun: a weekday task",
                  event("DTSTART:20261207T100000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO\r\n")};
        x.type = TypeOnWeekday;
        x.time = "10:00";
        f.push_back(x);
    }
    {
        // A to-do has no DTSTART here, so DUE takes its place as the moment the task fires.
        Fixture x{"a to-do with a due time",
                  "BEGIN:VTODO\r\nUID:todo@example.org\r\nSUMMARY:Событие\r\n"
                  "DUE:20270115T170000\r\nEND:VTODO\r\n"};
        x.date = "15.01.2027";
        x.time = "17:00";
        f.push_back(x);
    }
    {
        // With neither a start nor a due time there is nothing to fire at. The reason speaks of
        // the due time, where an event's would speak of its start.
        Fixture x{"a to-do without one", "BEGIN:VTODO\r\nUID:t2\r\nSUMMARY:Дело\r\nEND:VTODO\r\n"};
        x.notImported = "нет срока";
        f.push_back(x);
    }
    {
        // The due time is still ahead, so the status alone is what keeps it out.
        Fixture x{"a done to-do",
                  "BEGIN:VTODO\r\nUID:t3\r\nSUMMARY:Дело\r\nDUE:20270115T170000\r\n"
                  "STATUS:COMPLETED\r\nEND:VTODO\r\n"};
        x.notImported = "выполнено";
        f.push_back(x);
    }
    {
        // A task holds one reminder. The one hour before wins over the 15 minutes although it
        // comes second in the file, so the choice goes by time and not by order.
        Fixture x{"two alarms: the earlier kept, the other said",
                  event("DTSTART:20270201T093000\r\n"
                        "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:a\r\nTRIGGER:-PT15M\r\nEND:"
                        "VALARM\r\n"
                        "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER:-PT1H\r\nEND:VALARM\r\n")};
        x.date = "01.02.2027";
        x.time = "09:30";
        x.ahead = 60;
        x.warning = "ещё одно напоминание, за 15 мин., не перенесено";
        f.push_back(x);
    }
    {
        // The alarm is dropped whole: no reminder five minutes ahead remains either, as `ahead`
        // stays empty. The warning shows what would have been run.
        Fixture x{"an alarm that would run a program",
                  event("DTSTART:20270201T093000\r\n"
                        "BEGIN:VALARM\r\nACTION:PROCEDURE\r\nATTACH:file:///bin/rm\r\n"
                        "TRIGGER:-PT5M\r\nEND:VALARM\r\n")};
        x.date = "01.02.2027";
        x.time = "09:30";
        x.warning = "напоминание с запуском программы «file:///bin/rm» не перенесено";
        f.push_back(x);
    }
    {
        // A line break followed by one space or tab is removed on reading, so words cut in the
        // middle join again, after either character. The escaped comma becomes a plain one.
        Fixture x{"folded long lines",
                  "BEGIN:VEVENT\r\nUID:fold\r\nDTSTART:20270201T093000\r\n"
                  "SUMMARY:Очень длинное название события\\, которое кален\r\n"
                  " дарь разбил на несколько строк по семьдесят пять бай\r\n"
                  "\tт\r\nEND:VEVENT\r\n"};
        x.date = "01.02.2027";
        x.time = "09:30";
        x.message =
            "Очень длинное название события, которое календарь разбил на несколько строк по "
            "семьдесят пять байт";
        f.push_back(x);
    }
    {
        // The doubled backslash puts the two characters \n into the file, iCalendar's own line
        // break. It comes out as CRLF, the same break that divides the summary from the
        // description.
        Fixture x{"summary and another description",
                  event("DTSTART:20270201T093000\r\nDESCRIPTION:Повестка:\\n1. бюджет\r\n")};
        x.date = "01.02.2027";
        x.time = "09:30";
        x.message = "Событие\r\nПовестка:\r\n1. бюджет";
        f.push_back(x);
    }
    {
        // 2 hours make 120 minutes. Starting at midnight, the steps cover the whole day, so the
        // task matches the event and needs no warning.
        Fixture x{"every two hours from midnight: exact",
                  event("DTSTART:20270201T000000\r\nRRULE:FREQ=HOURLY;INTERVAL=2\r\n")};
        x.type = TypeFromDate;
        x.date = "01.02.2027";
        x.time = "00:00";
        x.every = 120;
        f.push_back(x);
    }
    {
        // The event goes on round the clock, but the task begins each day at its own time, 09:00.
        // From the second day on, the hours between midnight and nine are missing, and the warning
        // names them.
        Fixture x{"hourly from nine: the early hours said",
                  event("DTSTART:20270201T090000\r\nRRULE:FREQ=HOURLY\r\n")};
        x.type = TypeFromDate;
        x.date = "01.02.2027";
        x.time = "09:00";
        x.every = 60;
        x.warning = "между 00:00 и 09:00 не сработают";
        f.push_back(x);
    }
    {
        // Hourly firing is held as a number of minutes, without a rule beside it, so a limit to
        // Mondays would be lost. The event is refused instead of firing every day.
        Fixture x{"hourly on some days", event("DTSTART:20270201T090000\r\n"
                                               "RRULE:FREQ=HOURLY;BYDAY=MO\r\n")};
        x.notImported = "с ограничениями";
        f.push_back(x);
    }
    {
        // The smallest step of a task is a minute, so a repetition by seconds is refused.
        Fixture x{"every second", event("DTSTART:20270201T090000\r\nRRULE:FREQ=SECONDLY\r\n")};
        x.notImported = "секунд";
        f.push_back(x);
    }
    {
        // The first rule makes the task and the second goes into the warning. The start lies
        // ahead, so the type stays TypeFromDate: a weekday task would begin firing in December.
        Fixture x{"a second RRULE",
                  event("DTSTART:20270201T090000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO\r\n"
                        "RRULE:FREQ=MONTHLY;BYMONTHDAY=1\r\n")};
        x.type = TypeFromDate;
        x.date = "01.02.2027";
        x.time = "09:00";
        x.rule = "FREQ=WEEKLY;BYDAY=MO";
        x.warning = "второе правило";
        f.push_back(x);
    }
    {
        // A task has no place for extra dates. The monthly rule is kept, 15 February is not, and
        // the warning names the property.
        Fixture x{"RDATE", event("DTSTART:20270201T090000\r\nRRULE:FREQ=MONTHLY\r\n"
                                 "RDATE:20270215T090000\r\n")};
        x.type = TypeFromDate;
        x.date = "01.02.2027";
        x.time = "09:00";
        x.rule = "FREQ=MONTHLY";
        x.warning = "RDATE";
        f.push_back(x);
    }
    {
        // With the default options the command is shown in the warning but not put into the task;
        // the test checks that `program` is empty.
        Fixture x{"Velmora's program property in a file: shown, not kept",
                  event("DTSTART:20270201T090000\r\nX-VELMORA-RUN:rm -rf ~\r\n")};
        x.date = "01.02.2027";
        x.time = "09:00";
        x.warning = "программа «rm -rf ~» не перенесена (перенести: --import-programs)";
        f.push_back(x);
    }
    {
        // The start is valid and ahead, so it is the status that refuses the event.
        Fixture x{"cancelled", event("DTSTART:20270201T090000\r\nSTATUS:CANCELLED\r\n")};
        x.notImported = "отменено";
        f.push_back(x);
    }
    {
        // The end is not used to work out a start.
        Fixture x{"no start", event("DTEND:20270201T090000\r\n")};
        x.notImported = "нет времени начала";
        f.push_back(x);
    }
    {
        // The entry is refused as if it had no start, and a warning adds that a line could not be
        // read. This row needs both: a refused entry can carry a warning too.
        Fixture x{"a start libical cannot read", event("DTSTART:2027-02-01 nine\r\n")};
        x.notImported = "нет времени начала";
        x.warning = "строка файла не прочитана";
        f.push_back(x);
    }
    {
        // Written without event(), which would add a SUMMARY.
        Fixture x{"no text", "BEGIN:VEVENT\r\nUID:x\r\nDTSTART:20270201T090000\r\nEND:VEVENT\r\n"};
        x.notImported = "нет текста";
        f.push_back(x);
    }
    {
        // The text is refused, not cut: 20000 letters are over the limit of 16000 that the reason
        // states.
        Fixture x{
            "a text too long for a task",
            event("DTSTART:20270201T090000\r\nDESCRIPTION:" + QByteArray(20000, 'a') + "\r\n")};
        x.notImported = "длиннее 16000";
        f.push_back(x);
    }
    // The rows are returned by value, so each keeps its own copy of the file text.
    return f;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Fixture.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const Fixture& x, std::ostream* os) {
    *os << x.name;
}

// A row's name: its words, letters and digits only.
std::string fixtureName(const char* name, std::size_t index) {
    // GoogleTest takes only letters, digits and underscores in these names, and they must differ.
    // "floating time, once" at index 0 becomes "floatingTimeOnce_0"; the index keeps equal names
    // apart.
    std::string out;
    bool upper = false;
    // The name is walked byte by byte as unsigned char, because std::isalnum is undefined for
    // negative values.
    for (const char* p = name; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        // The bound at 0x80 drops bytes of non-ASCII letters, whatever the locale calls them.
        if (std::isalnum(c) && c < 0x80) {
            out += static_cast<char>(upper ? std::toupper(c) : c);
            upper = false;
        } else {
            // Several separators in a row set the flag just once, so ", " leaves no gap and the
            // next word starts with a capital.
            upper = true;
        }
    }
    return out + "_" + std::to_string(index);
}

// Carries no state: a row is read from scratch in each test.
class CalendarFiles : public ::testing::TestWithParam<Fixture> {};

TEST_P(CalendarFiles, ReadAsCalendarsWriteThem) {
    {
        const Fixture& x = GetParam();
        const CalendarFile file = readCalendar(calendar(x.body), {}, Today);
        // An error would leave no entries, so the test stops here with the reader's own message
        // rather than failing on the count below.
        ASSERT_TRUE(file.error.isEmpty()) << file.error.toStdString();
        ASSERT_EQ(file.entries.size(), 1u);
        const ImportEntry& e = file.entries[0];
        // A refusal must also say why, so an entry without a task but with another reason fails as
        // well.
        if (x.notImported) {
            EXPECT_FALSE(e.task);
            EXPECT_TRUE(e.notImported.contains(QString::fromUtf8(x.notImported)))
                << e.notImported.toStdString();
        } else {
            ASSERT_TRUE(e.task) << e.notImported.toStdString();
            EXPECT_EQ(e.task->type, x.type);
            EXPECT_EQ(e.task->date, QString::fromUtf8(x.date));
            EXPECT_EQ(e.task->time, QString::fromUtf8(x.time));
            EXPECT_EQ(e.task->rule, QString::fromUtf8(x.rule));
            EXPECT_EQ(e.task->exceptions.size(), x.exceptions);
            // Two optionals are compared: a reminder that appears where none is expected fails
            // just as a wrong number does.
            EXPECT_EQ(e.task->aheadMinutes, x.ahead);
            EXPECT_EQ(e.task->every, x.every);
            EXPECT_EQ(e.task->message, QString::fromUtf8(x.message));
            // Holds for every accepted row, since none of them asks for programs to be imported.
            EXPECT_TRUE(e.task->program.isEmpty());
        }
        // Stands outside the branch above, so refused entries are checked too. Exactly one warning
        // is allowed: a second, unexpected one would fail the row.
        if (x.warning) {
            ASSERT_EQ(e.warnings.size(), 1) << e.warnings.join('\n').toStdString();
            EXPECT_TRUE(e.warnings[0].contains(QString::fromUtf8(x.warning)))
                << e.warnings[0].toStdString();
        } else {
            EXPECT_TRUE(e.warnings.isEmpty()) << e.warnings.join('\n').toStdString();
        }
    }
}

// The lambda gives each row a readable name from its words, where GoogleTest would otherwise show
// a bare number.
INSTANTIATE_TEST_SUITE_P(Events, CalendarFiles, ::testing::ValuesIn(fixtures()),
                         [](const ::testing::TestParamInfo<Fixture>& i) {
                             return fixtureName(i.param.name, i.index);
                         });

// Events written in another zone, imported here (Europe/Berlin): the task
// keeps the local time of the first occurrence, and the warning names the
// first occurrence whose local time will differ.
struct ZoneRow {
    // Used as the test's name without conversion, so it may hold only letters and digits and must
    // differ from row to row.
    const char* name;
    QByteArray lines;
    const char* date;  // the first firing
    const char* time;
    const char* warning;  // nothing: none
};

// Separate from CalendarFiles because these rows compare just the time and the warning, not the
// rule or the type.
class ZonedEvents : public ::testing::TestWithParam<ZoneRow> {};

TEST_P(ZonedEvents, KeepTheFirstOccurrenceAndNameTheFirstThatDiffers) {
    const ZoneRow& row = GetParam();
    // The row holds only the lines that matter; event() supplies UID and SUMMARY.
    const CalendarFile file = readCalendar(calendar(event(row.lines)), {}, Today);
    ASSERT_EQ(file.entries.size(), 1u);
    const ImportEntry& e = file.entries[0];
    ASSERT_TRUE(e.task) << e.notImported.toStdString();
    EXPECT_EQ(e.task->date, QString::fromUtf8(row.date));
    EXPECT_EQ(e.task->time, QString::fromUtf8(row.time));
    if (row.warning) {
        ASSERT_EQ(e.warnings.size(), 1) << e.warnings.join('\n').toStdString();
        // The text must contain both the date of the first occurrence that differs and the time it
        // would have here.
        EXPECT_TRUE(e.warnings[0].contains(QString::fromUtf8(row.warning)))
            << e.warnings[0].toStdString();
    } else {
        EXPECT_TRUE(e.warnings.isEmpty()) << e.warnings.join('\n').toStdString();
    }
}

// The times follow from the offsets. Moscow is three hours ahead of UTC all year: 10:00 there is
// 07:00 UTC, 08:00 in Berlin in winter and 09:00 from Monday 29 March. For the weekly UTC event,
// 18:00Z is 19:00 and then 20:00.
INSTANTIATE_TEST_SUITE_P(
    CalendarReader, ZonedEvents,
    ::testing::Values(
        // What Google Calendar writes: UTC. Berlin's clocks go forward on
        // Sunday 28.03.2027; the Tuesday after is the first to differ.
        ZoneRow{"UtcWeekly", "DTSTART:20270112T180000Z\r\nRRULE:FREQ=WEEKLY\r\n", "12.01.2027",
                "19:00",
                "повторы идут по местному времени, в 19:00, но с 30.03.2027 событие там "
                "придётся здесь на 20:00"},
        ZoneRow{"MoscowWeekly",
                "DTSTART;TZID=Europe/Moscow:20270111T100000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO\r\n",
                "11.01.2027", "08:00",
                "в 08:00, но с 29.03.2027 событие там придётся здесь на 09:00"},
        // New York moves its clocks two weeks before Berlin: the Monday
        // between them is the one that differs.
        ZoneRow{"NewYorkWeekly",
                "DTSTART;TZID=America/New_York:20270104T090000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO\r\n",
                "04.01.2027", "15:00",
                "в 15:00, но с 15.03.2027 событие там придётся здесь на 14:00"},
        // A weekly event that ends before the clocks change never differs.
        ZoneRow{"UtcWeeklyEndingInWinter",
                "DTSTART:20270112T180000Z\r\nRRULE:FREQ=WEEKLY;UNTIL=20270310T180000Z\r\n",
                "12.01.2027", "19:00", nullptr},
        ZoneRow{"UtcOnce", "DTSTART:20270112T180000Z\r\n", "12.01.2027", "19:00", nullptr}),
    [](const ::testing::TestParamInfo<ZoneRow>& info) { return std::string(info.param.name); });

TEST(CalendarReader, ExceptionDatesAreLocalOccurrences) {
    // The same daily event with its exceptions written three ways: in its own zone, in UTC and as
    // a date alone.
    const CalendarFile file = readCalendar(
        calendar(event("DTSTART;TZID=Europe/Berlin:20270104T080000\r\nRRULE:FREQ=DAILY\r\n"
                       "EXDATE;TZID=Europe/Berlin:20270105T080000\r\n"
                       "EXDATE:20270106T070000Z\r\nEXDATE;VALUE=DATE:20270110\r\n")),
        {}, Today);
    ASSERT_EQ(file.entries.size(), 1u);
    ASSERT_TRUE(file.entries[0].task);
    // All three come out as local occurrences at 08:00. 07:00Z is 08:00 in Berlin in January, and
    // the bare date takes its time from the event's start.
    EXPECT_EQ(file.entries[0].task->exceptions,
              (std::vector<DateTime>{DateTime::fromParts(2027, 1, 5, 8, 0, 0),
                                     DateTime::fromParts(2027, 1, 6, 8, 0, 0),
                                     DateTime::fromParts(2027, 1, 10, 8, 0, 0)}));
}

TEST(CalendarReader, AUidSeenTwiceIsTakenOnce) {
    // event() writes the same UID both times, and neither has a RECURRENCE-ID, so the second is a
    // duplicate and not a changed occurrence.
    const CalendarFile file = readCalendar(
        calendar(event("DTSTART:20270201T090000\r\n") + event("DTSTART:20270301T090000\r\n")), {},
        Today);
    // The duplicate still has an entry, so the user is told about it; the first in the file is the
    // one taken.
    ASSERT_EQ(file.entries.size(), 2u);
    EXPECT_TRUE(file.entries[0].task);
    EXPECT_FALSE(file.entries[1].task);
    EXPECT_TRUE(file.entries[1].notImported.contains(QStringLiteral("UID повторяется")));
}

TEST(CalendarReader, AMovedOccurrenceIsLeftOutOfItsEventAndATaskOfItsOwn) {
    // Three parts with one UID: the weekly event, its occurrence of 11 January moved to the 12th
    // at 14:00, and that of 18 January cancelled.
    const CalendarFile file = readCalendar(
        calendar(event("DTSTART:20270104T090000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO\r\n") +
                 event("RECURRENCE-ID:20270111T090000\r\nDTSTART:20270112T140000\r\n") +
                 event("RECURRENCE-ID:20270118T090000\r\nDTSTART:20270118T090000\r\n"
                       "STATUS:CANCELLED\r\n")),
        {}, Today);
    ASSERT_EQ(file.entries.size(), 3u);
    ASSERT_TRUE(file.entries[0].task);
    // Both days are left out of the series. Without the 11th the task would fire at the old time
    // as well as the new; without the 18th it would fire for a cancelled day.
    EXPECT_EQ(file.entries[0].task->exceptions,
              (std::vector<DateTime>{DateTime::fromParts(2027, 1, 11, 9, 0, 0),
                                     DateTime::fromParts(2027, 1, 18, 9, 0, 0)}));
    ASSERT_TRUE(file.entries[1].task);
    EXPECT_EQ(file.entries[1].task->type, TypeOnDate);
    EXPECT_EQ(file.entries[1].task->date, QStringLiteral("12.01.2027"));
    EXPECT_EQ(file.entries[1].task->time, QStringLiteral("14:00"));
    // The moved occurrence needs a UID of its own, because an import notes each UID and would take
    // a shared one for an event already added.
    EXPECT_NE(file.entries[1].uid, file.entries[0].uid);
    EXPECT_FALSE(file.entries[2].task);
    // A cancelled occurrence makes no task, but its entry reports that the day was taken out of
    // the series.
    EXPECT_TRUE(file.entries[2].notImported.contains(QStringLiteral("исключено из задачи")));
}

TEST(CalendarReader, ProgramsOnlyWhenAskedFor) {
    const QByteArray text =
        calendar(event("DTSTART:20270201T090000\r\nX-VELMORA-RUN:backup --all\r\n"));
    ReadOptions options;
    // The same property as in the fixture above is left out by default; this option is what lets
    // it through.
    options.importPrograms = true;
    const CalendarFile file = readCalendar(text, options, Today);
    ASSERT_TRUE(file.entries[0].task);
    EXPECT_EQ(file.entries[0].task->program, QStringLiteral("backup --all"));
    // Even when asked for, the command is announced, so the user sees which task will run
    // something.
    ASSERT_EQ(file.entries[0].warnings.size(), 1);
    EXPECT_TRUE(file.entries[0].warnings[0].contains(QStringLiteral("будет запускать программу")));
}

TEST(CalendarReader, AnEventWithoutUidIsKnownByItsContent) {
    // The two files differ in one letter of the summary, so the identity has to depend on more
    // than the start.
    const QByteArray a =
        calendar("BEGIN:VEVENT\r\nSUMMARY:a\r\nDTSTART:20270201T090000\r\nEND:VEVENT\r\n");
    const QByteArray b =
        calendar("BEGIN:VEVENT\r\nSUMMARY:b\r\nDTSTART:20270201T090000\r\nEND:VEVENT\r\n");
    const QString first = readCalendar(a, {}, Today).entries.at(0).uid;
    // The same content must give the same UID at each reading, or importing such a file twice
    // would add its event twice.
    EXPECT_EQ(readCalendar(a, {}, Today).entries.at(0).uid, first);
    EXPECT_NE(readCalendar(b, {}, Today).entries.at(0).uid, first);
}

TEST(CalendarReader, HostileTextsAreShownOnOneHarmlessLine) {
    // The summary holds a terminal colour sequence, an escaped line break, the right-to-left
    // override U+202E (bytes E2 80 AE), a tab and two bytes that are not valid UTF-8.
    const QByteArray text = calendar(
        "BEGIN:VEVENT\r\nUID:h\r\nDTSTART:20270201T090000\r\n"
        "SUMMARY:\x1b[31mкрасный\\n\xe2\x80\xaeперевёрнутый\t\xff\xfe конец\r\nEND:VEVENT\r\n");
    const CalendarFile file = readCalendar(text, {}, Today);
    ASSERT_EQ(file.entries.size(), 1u);
    const QString title = file.entries[0].title;
    for (const QChar ch : title) {
        // Below 0x20 lie the control characters, among them escape, tab and both line breaks; one
        // of them could break the report line or reach the terminal as a command.
        EXPECT_GE(ch.unicode(), 0x20) << title.toStdString();
        EXPECT_NE(ch.unicode(), 0x202E);
    }
    // The colour sequence has gone entirely, digits included, and the line break with the override
    // after it has become a single space.
    EXPECT_TRUE(title.contains(QStringLiteral("красный перевёрнутый")));
    // Long texts are shortened for the report: 100 characters come back as 61.
    EXPECT_EQ(reportText(QString(100, QLatin1Char('x'))).size(), 61);
}

TEST(CalendarReader, BadFilesAreRefusedAsAWhole) {
    QByteArray manyEvents = "BEGIN:VCALENDAR\r\n";
    // Counts up to and including the limit, so the file holds one event more than is allowed.
    for (int i = 0; i <= MaxCalendarEvents; ++i)
        manyEvents += "BEGIN:VEVENT\r\nDTSTART:20270201T090000\r\nEND:VEVENT\r\n";
    manyEvents += "END:VCALENDAR\r\n";
    // Ten components inside one another within the calendar, each properly closed, so the depth
    // alone is at fault and not a missing END.
    QByteArray deep = "BEGIN:VCALENDAR\r\n";
    for (int i = 0; i < 10; ++i) deep += "BEGIN:X\r\n";
    for (int i = 0; i < 10; ++i) deep += "END:X\r\n";
    deep += "END:VCALENDAR\r\n";
    // A valid file, from which the cut and overlong cases below are made.
    const QByteArray whole = calendar(event("DTSTART:20270201T090000\r\n"));
    // The binary case gives its length, 17 bytes of the first line and 3 more, because the zero
    // byte would otherwise end the text. Taking 15 bytes off the end removes exactly the line
    // END:VCALENDAR with its CRLF. The oversized case passes the limit by the length of its first
    // line.
    const struct {
        const char* name;
        QByteArray text;
        const char* error;
    } cases[] = {
        {"empty", "", "файл пуст"},
        {"not iCalendar", "Привет, это просто текст\n", "не начинается с BEGIN:VCALENDAR"},
        {"a vCard", "BEGIN:VCARD\r\nFN:x\r\nEND:VCARD\r\n", "не начинается с BEGIN:VCALENDAR"},
        {"binary", QByteArray("BEGIN:VCALENDAR\r\n\0\x01\x02", 20), "двоичные"},
        {"cut in the middle", whole.left(whole.size() / 2), "обрывается на середине"},
        {"cut before its end line", whole.left(whole.size() - 15), "обрывается на середине"},
        {"an END too many", whole + "END:VCALENDAR\r\n", "лишняя строка END"},
        {"nested too deep", deep, "вложенность"},
        {"too many events", manyEvents, "больше 20000 событий"},
        {"too large", QByteArray("BEGIN:VCALENDAR\r\n") + QByteArray(MaxCalendarBytes, 'x'),
         "больше 16 МБ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CalendarFile file = readCalendar(c.text, {}, Today);
        EXPECT_TRUE(file.error.contains(QString::fromUtf8(c.error))) << file.error.toStdString();
        // No part of a bad file is used, not even events that were complete before the fault.
        EXPECT_TRUE(file.entries.empty());
    }
    // A byte-order mark and bare line feeds are no fault.
    EXPECT_TRUE(readCalendar("\xEF\xBB\xBF" + QByteArray(whole).replace("\r\n", "\n"), {}, Today)
                    .error.isEmpty());
}

// The bound on a calendar file holds before its bytes are read: a file far
// larger than it, or a device without end, is refused within a memory
// limit that reading it whole would break.
// gcc says it builds with the address sanitizer by a macro, clang by a
// feature.
#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test sits in an #if of its own because a preprocessor without __has_feature could
// not parse it, even after a defined() check on the same line.
#define VELMORA_TEST_ADDRESS_SANITIZER 1
#endif
#endif

TEST(CalendarReader, AFileTooLargeIsRefusedBeforeItIsRead) {
#if defined(VELMORA_TEST_ADDRESS_SANITIZER)
    // The address sanitizer reserves far more address space than the limit set below, so the child
    // could not work under it.
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit a memory limit";
#endif
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.ics"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 4 GiB, four times the child's memory limit. The count is widened to qint64 before the
        // shift, since the value does not fit a 32-bit int.
        ASSERT_TRUE(f.resize(qint64{4} << 30));  // sparse: no room taken on the disk
    }
    // The limit holds for a whole process, so it is set in a child; the other tests keep their
    // memory. The child's answer comes back as one string.
    const QString answer = testing::runInChild(
        [&] {
            // 1 GiB of address space as both soft and hard limit: ample for a reader that stops
            // after 16 MB, too little for the 4 GiB file.
            const rlimit limit{std::uint64_t{1} << 30, std::uint64_t{1} << 30};
            if (setrlimit(RLIMIT_AS, &limit) != 0) return QStringLiteral("no limit");
            try {
                QByteArray bytes;
                // The bar divides the two answers, so the messages themselves must not contain
                // one.
                QString said = readCalendarBytes(big, bytes) + QLatin1Char('|');
                // An endless device has no size that could be checked beforehand, so this covers
                // the case where the reader has to stop while reading.
                said += readCalendarBytes(QStringLiteral("/dev/zero"), bytes);
                // Bytes left behind after a refusal add a third part, and the check for exactly
                // two parts then fails.
                return said + (bytes.isEmpty() ? QString() : QStringLiteral("|bytes kept"));
            } catch (const std::bad_alloc&) {
                // This answer has no bar in it, so running out of memory also fails the check on
                // the number of parts, and its text is shown.
                return QStringLiteral("out of memory: the file was read whole");
            }
        },
        false);
    const QStringList parts = answer.split(QLatin1Char('|'));
    // Both failures inside the child show up here, with the whole answer printed to tell them
    // apart.
    ASSERT_EQ(parts.size(), 2) << answer.toStdString();
    EXPECT_TRUE(parts[0].contains(QStringLiteral("больше 16 МБ"))) << answer.toStdString();
    EXPECT_TRUE(parts[1].contains(QStringLiteral("больше 16 МБ"))) << answer.toStdString();
}

}  // namespace
}  // namespace velmora
