// SPDX-License-Identifier: GPL-3.0-or-later
// Every kind of task written as an iCalendar file and read back is the same
// task; the file itself says what another calendar needs to know.
#include "ical/calendarreader.h"
#include "ical/calendarwriter.h"

#include <gtest/gtest.h>

#include <QString>

namespace velmora {
namespace {

// Friday 25 December 2026.
const DateTime Today = DateTime::fromDate(2026, 12, 25);
// 12:00 UTC on 25 December 2026, the same day as Today. Both are fixed and handed to the writer,
// so what it writes does not depend on when the tests run.
constexpr std::time_t Stamp = 1798200000;

// Fills the fields the kinds of task are built from and leaves the others at CalendarTask's own
// defaults; a case that needs a program, rule, warning or flag sets it on the result. Without the
// last three arguments the task has no repeat interval, weekday 0 and a one-word Cyrillic message,
// so even the plainest case carries non-ASCII text.
CalendarTask make(std::int16_t type, QString date, QString time, std::int16_t every = 0,
                  std::int16_t weekday = 0, QString message = QStringLiteral("Напоминание")) {
    CalendarTask t;
    t.type = type;
    t.date = std::move(date);
    t.time = std::move(time);
    t.every = every;
    t.weekday = weekday;
    t.message = std::move(message);
    return t;
}

// The name is a bare pointer that is not copied, so it has to outlive the vector. String literals
// do, and that is what every case passes.
struct Case {
    const char* name;
    CalendarTask task;
};

// One task for each feature, and a few that combine them. The test matches tasks with what is read
// by position, so a new case can be added anywhere, but it must be one the writer accepts.
std::vector<Case> cases() {
    std::vector<Case> c;
    c.push_back({"on a date, once", make(TypeOnDate, "24.12.2027", "18:00")});
    c.push_back({"on a date, every 30 minutes", make(TypeOnDate, "24.12.2027", "18:00", 30)});
    // Weekdays count from Monday as 1, so 5 is Friday, the weekday of Today itself; the next case
    // takes Monday to cover a weekday that lies before it.
    c.push_back({"on a weekday, once", make(TypeOnWeekday, "", "09:00", 0, 5)});
    c.push_back({"on a weekday other than today's, every 15 minutes",
                 make(TypeOnWeekday, "", "09:00", 15, 1)});
    c.push_back({"daily, once", make(TypeDaily, "", "07:30")});
    c.push_back({"daily, every hour", make(TypeDaily, "", "07:30", 60)});
    c.push_back({"from a date, once", make(TypeFromDate, "01.04.2027", "08:00")});
    // The start lies years before Today. It must come back as written and not be moved forward to
    // a coming day.
    c.push_back(
        {"from a past date, every 5 minutes", make(TypeFromDate, "01.04.2020", "08:05", 5)});
    // Each character here has a meaning in the file format: commas, semicolons and backslashes
    // need escaping, and a raw line break would end the property. The empty line must survive too,
    // and BEGIN:VEVENT inside the text must not open a second event.
    CalendarTask text =
        make(TypeOnDate, "01.02.2027", "10:00", 0, 0,
             QStringLiteral("Первая строка; «кавычки», \"двойные\", 'одинарные'\r\n"
                            "вторая, с запятой; точкой с запятой\\обратной чертой\r\n"
                            "\r\nи пустой строкой перед этой: BEGIN:VEVENT"));
    c.push_back({"a message with line breaks, quotes, commas and semicolons", text});
    CalendarTask program = make(TypeFromDate, "01.04.2027", "08:00");
    // Quotes, a redirection, an escaped semicolon and a bare one at the very end: the command must
    // come back character for character, since a lost backslash would change what the shell runs.
    program.program = QStringLiteral("sh -c 'echo \"a;b,c\" > ~/x' \\; ;");
    c.push_back({"a program", program});
    // The message is a null QString. It compares equal to an empty one, so the case asks only that
    // no text appears, for instance the command taken as a title.
    CalendarTask onlyProgram = make(TypeDaily, "", "06:00", 0, 0, QString());
    onlyProgram.program = QStringLiteral("backup --all");
    c.push_back({"a program without a message", onlyProgram});
    CalendarTask ahead = make(TypeOnDate, "24.12.2027", "18:00");
    // An hour and a half, so a warning kept only in whole hours would come back as 60 and fail.
    ahead.aheadMinutes = 90;
    c.push_back({"a warning ahead", ahead});
    CalendarTask sound = make(TypeDaily, "", "12:00");
    sound.sound = true;
    sound.aheadMinutes = 5;
    c.push_back({"a sound and a warning ahead", sound});
    CalendarTask wake = make(TypeDaily, "", "07:00");
    wake.wake = true;
    c.push_back({"waking the computer", wake});
    CalendarTask important = make(TypeDaily, "", "08:00");
    important.important = true;
    c.push_back({"important", important});
    CalendarTask untilDone = make(TypeOnDate, "24.12.2027", "18:00");
    // Minutes between two reminders. Seven does not divide the 1440 minutes of a day (205 times, 5
    // left over), so the interval has to come back exactly even though no whole number of repeats
    // fills the day.
    untilDone.untilDone = 7;
    untilDone.aheadMinutes = 15;
    untilDone.important = true;
    c.push_back({"until marked done, important, with a warning ahead", untilDone});
    // Rules are compared as text, so their parts must stand in the order in which they come back,
    // such as COUNT before INTERVAL and BYMONTHDAY before BYMONTH. The same rule with its parts in
    // another order would fail here. The rule also serves as the case's name.
    for (const char* rule :
         {"FREQ=MONTHLY;BYMONTHDAY=15", "FREQ=MONTHLY;BYDAY=-1FR",
          "FREQ=YEARLY;BYMONTHDAY=8;BYMONTH=3", "FREQ=WEEKLY;COUNT=10;INTERVAL=2;BYDAY=MO,WE",
          "FREQ=DAILY;UNTIL=20271231T235900", "FREQ=DAILY"}) {
        // 5 January 2027 is a Tuesday, so of these rules only the two daily ones fall on it. For
        // the others the date read back must still be this start and not the first day the rule
        // gives, such as 15 January for BYMONTHDAY=15.
        CalendarTask r = make(TypeFromDate, "05.01.2027", "09:30");
        r.rule = QLatin1String(rule);
        c.push_back({rule, r});
    }
    CalendarTask excepted = make(TypeFromDate, "04.01.2027", "09:30", 0, 0);
    excepted.rule = QStringLiteral("FREQ=WEEKLY;BYDAY=MO");
    // The start is a Monday, so these are the second and the fifth occurrence of the weekly rule.
    // They carry the start's time, 09:30, because a left-out day names an occurrence by date and
    // time.
    excepted.exceptions = {DateTime::fromParts(2027, 1, 11, 9, 30, 0),
                           DateTime::fromParts(2027, 2, 1, 9, 30, 0)};
    excepted.aheadMinutes = 10;
    excepted.every = 20;
    c.push_back({"a rule with left-out days, every 20 minutes and a warning ahead", excepted});
    return c;
}

TEST(CalendarRoundTrip, EveryKindOfTaskComesBackTheSame) {
    std::vector<ExportedTask> tasks;
    const std::vector<Case> all = cases();
    for (std::size_t i = 0; i < all.size(); ++i)
        tasks.push_back({static_cast<std::int16_t>(i + 1),
                         QStringLiteral("velmora-test-%1").arg(i + 1), all[i].task});
    const WrittenCalendar written = writeCalendar(tasks, Today, Stamp);
    // A task left out by the writer would also shift every later entry against its case, so this
    // shows the cause before the sizes are compared.
    EXPECT_TRUE(written.notWritten.isEmpty()) << written.notWritten.join('\n').toStdString();

    ReadOptions options;
    // Programs are asked for explicitly, since several cases compare the command that comes back.
    options.importPrograms = true;
    const CalendarFile file = readCalendar(written.text, options, Today);
    ASSERT_TRUE(file.error.isEmpty()) << file.error.toStdString();
    // Has to stop the test: the loop below indexes the entries by the number of cases.
    ASSERT_EQ(file.entries.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].name);
        const ImportEntry& e = file.entries[i];
        EXPECT_EQ(e.uid, tasks[i].uid);
        // The task is dereferenced below, so a missing one ends the whole test here, with the
        // reader's reason in the output; the cases after it are then not compared.
        ASSERT_TRUE(e.task) << e.notImported.toStdString();
        CalendarTask expected = all[i].task;
        // A daily task is expected back without a date, whatever the case holds.
        if (expected.type == TypeDaily) expected.date.clear();
        EXPECT_EQ(e.task->type, expected.type);
        EXPECT_EQ(e.task->date, expected.date);
        EXPECT_EQ(e.task->time, expected.time);
        EXPECT_EQ(e.task->every, expected.every);
        EXPECT_EQ(e.task->weekday, expected.weekday);
        EXPECT_EQ(e.task->message, expected.message);
        EXPECT_EQ(e.task->program, expected.program);
        EXPECT_EQ(e.task->rule, expected.rule);
        EXPECT_EQ(e.task->exceptions, expected.exceptions);
        EXPECT_EQ(e.task->aheadMinutes, expected.aheadMinutes);
        EXPECT_EQ(e.task->sound, expected.sound);
        EXPECT_EQ(e.task->wake, expected.wake);
        EXPECT_EQ(e.task->important, expected.important);
        EXPECT_EQ(e.task->untilDone, expected.untilDone);
        // Only the program is reported: nothing else differs.
        EXPECT_EQ(e.warnings.size(), expected.program.isEmpty() ? 0 : 1)
            << e.warnings.join('\n').toStdString();
    }
}

// Text values from another program's file that libical does not carry back
// as they are: blanks that an escape makes at a value's edge (libical's
// reader drops raw ones), control characters (its writer drops them). The
// task read is the one that comes back after Velmora writes it.
struct OutsideText {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique in the suite.
    const char* name;
    const char* lines;  // the event's text properties, CRLF-ended
    // The message expected from the first read, in UTF-8 and with CRLF between lines; empty if
    // nothing of the text is left.
    const char* message;
    const char* program;
};

// Holds no state; it gives the parameterised tests their suite name.
class CalendarRoundTripOutside : public testing::TestWithParam<OutsideText> {};

// Reads the foreign event, checks the task against the table, then writes that task and reads it
// again. The second result is compared with the first read, so cleaning up the text must be
// finished in one pass: a task that changed again on the way back would no longer match its own
// export.
TEST_P(CalendarRoundTripOutside, ReadsWhatComesBackAfterWriting) {
    const OutsideText& c = GetParam();
    // The lines go in directly before END:VEVENT with nothing between, so a value without its
    // closing CRLF would swallow the end of the event.
    const QByteArray file = QByteArray(
                                "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n"
                                "BEGIN:VEVENT\r\nUID:u\r\nDTSTART:20270104T090000\r\n") +
                            c.lines + "END:VEVENT\r\nEND:VCALENDAR\r\n";
    ReadOptions options;
    options.importPrograms = true;
    const CalendarFile first = readCalendar(file, options, Today);
    ASSERT_EQ(first.entries.size(), 1u) << first.error.toStdString();
    ASSERT_TRUE(first.entries[0].task) << first.entries[0].notImported.toStdString();
    // Refers into the first result, which must stay alive until the last comparison.
    const CalendarTask& task = *first.entries[0].task;
    EXPECT_EQ(task.message, QString::fromUtf8(c.message));
    EXPECT_EQ(task.program, QString::fromUtf8(c.program));

    const WrittenCalendar written = writeCalendar({{1, QStringLiteral("u"), task}}, Today, Stamp);
    const CalendarFile back = readCalendar(written.text, options, Today);
    ASSERT_EQ(back.entries.size(), 1u) << back.error.toStdString();
    ASSERT_TRUE(back.entries[0].task) << back.entries[0].notImported.toStdString();
    EXPECT_EQ(back.entries[0].task->message, task.message);
    EXPECT_EQ(back.entries[0].task->program, task.program);
}

// An escape the format does not know reads as a blank: "\ackup --all" gives " ckup --all", and the
// blank at the edge goes. Inside a text it stays, so "Plan\q\nmore" keeps "Plan " before the line
// break. A description that starts with the summary replaces it, while a different one follows it
// on a new line, as in "Plan" and "Other". In the literals a hex escape takes every hex digit
// after it, so each must be followed by another escape or a character that is not one.
INSTANTIATE_TEST_SUITE_P(
    EdgesAndControls, CalendarRoundTripOutside,
    testing::Values(OutsideText{"escaped_blank_before_a_program",
                                "SUMMARY:m\r\nX-VELMORA-RUN:\\ackup --all\r\n", "m", "ckup --all"},
                    OutsideText{"escaped_blank_after_a_program",
                                "SUMMARY:m\r\nX-VELMORA-RUN:backup\\a\r\n", "m", "backup"},
                    OutsideText{"a_summary_of_one_escaped_control",
                                "SUMMARY:\\\x17\r\nX-VELMORA-RUN:backup\r\n", "", "backup"},
                    OutsideText{"backspace_and_form_feed_in_the_text",
                                "SUMMARY:\xD0\x94\xD0\xB5\b\xD0\xBB\xD0\xBE\f\r\n",
                                "\xD0\x94\xD0\xB5\xD0\xBB\xD0\xBE", ""},
                    OutsideText{"controls_in_a_program",
                                "SUMMARY:m\r\nX-VELMORA-RUN:back\bup\x01 --all\r\n", "m",
                                "backup --all"},
                    OutsideText{"a_first_line_ending_in_an_escaped_blank",
                                "SUMMARY:Plan\\q\r\nDESCRIPTION:Plan\\q\\nmore\r\n",
                                "Plan \r\nmore", ""},
                    OutsideText{"a_description_ending_in_an_escaped_blank",
                                "SUMMARY:Plan\r\nDESCRIPTION:Other\\q\r\n", "Plan\r\nOther", ""}),
    [](const testing::TestParamInfo<OutsideText>& info) { return std::string(info.param.name); });

// Looks at the file's text instead of reading it back, since a round trip would also pass if
// writer and reader shared a private form. The CRLF on both sides of a property pins the whole
// line, so a longer value or an added parameter fails.
TEST(CalendarWriter, WritesWhatOtherCalendarsRead) {
    CalendarTask weekly =
        make(TypeOnWeekday, "", "09:00", 0, 3, QStringLiteral("Отчёт\r\nподробно"));
    weekly.program = QStringLiteral("notify-send x");
    weekly.wake = true;
    const WrittenCalendar w = writeCalendar({{7, QStringLiteral("u-7"), weekly}}, Today, Stamp);
    const QString text = QString::fromUtf8(w.text);
    // The latest Wednesday up to Friday 25.12.2026, in floating time.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nDTSTART:20261223T090000\r\n")))
        << w.text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nRRULE:FREQ=WEEKLY;BYDAY=WE\r\n")));
    // The first line of the message is the title, and the description repeats the whole message
    // with its break escaped as a backslash and n, so a calendar that shows only one of the two
    // still shows something useful.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nSUMMARY:Отчёт\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nDESCRIPTION:Отчёт\\nподробно\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nACTION:DISPLAY\r\n")));
    // A trigger of zero length fires at the event's start.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nTRIGGER:PT0S\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nX-VELMORA-RUN:notify-send x\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nX-VELMORA-WAKE:TRUE\r\n")));
    // PROCEDURE is the iCalendar alarm action that runs a program. The command travels only in
    // Velmora's own property, so another calendar is not told to run it.
    EXPECT_FALSE(text.contains(QStringLiteral("PROCEDURE")));
    EXPECT_FALSE(text.contains(QStringLiteral("TZID")));
}

// An important task is PRIORITY:1; one that comes back until marked done has
// Velmora's property and a display alarm repeating every N minutes for the
// day. Another calendar's high priority and repeating alarm read the same.
TEST(CalendarWriter, ImportantAndUntilDoneAsOtherCalendarsSayThem) {
    CalendarTask t = make(TypeDaily, "", "09:00");
    t.important = true;
    t.untilDone = 5;
    const WrittenCalendar w = writeCalendar({{3, QStringLiteral("u-3"), t}}, Today, Stamp);
    const QString text = QString::fromUtf8(w.text);
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nPRIORITY:1\r\n"))) << w.text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nX-VELMORA-UNTIL-DONE:5\r\n")));
    // A day has 1440 minutes, and 1440 / 5 = 288 repeats, each 5 minutes after the last.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nREPEAT:288\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nDURATION:PT5M\r\n")));
    // Without the options the event has none of it.
    const QString plain = QString::fromUtf8(
        writeCalendar({{4, QStringLiteral("u-4"), make(TypeDaily, "", "09:00")}}, Today, Stamp)
            .text);
    // Searched for anywhere in the file, so the plain task's message must not contain these words
    // either.
    for (const char* absent : {"PRIORITY", "REPEAT", "DURATION", "UNTIL-DONE"}) {
        SCOPED_TRACE(absent);
        EXPECT_FALSE(plain.contains(QLatin1String(absent)));
    }

    // Events as another calendar writes them, with none of Velmora's properties. Priority 3 counts
    // as important and 9 does not. An alarm repeating every 10 minutes becomes untilDone 10,
    // whatever its own count of 3, while one repeating every two hours is not taken as a reminder
    // until done and leaves 0.
    const struct {
        const char* name;
        const char* lines;
        bool important;
        std::int16_t untilDone;
    } outside[] = {
        {"high priority", "PRIORITY:3\r\n", true, 0},
        {"low priority", "PRIORITY:9\r\n", false, 0},
        {"a display alarm every 10 minutes",
         "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:PT0S\r\nREPEAT:3\r\n"
         "DURATION:PT10M\r\nEND:VALARM\r\n",
         false, 10},
        {"a display alarm every two hours",
         "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:PT0S\r\nREPEAT:3\r\n"
         "DURATION:PT2H\r\nEND:VALARM\r\n",
         false, 0},
    };
    for (const auto& o : outside) {
        SCOPED_TRACE(o.name);
        const QByteArray file = QByteArray(
                                    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//y//EN\r\n"
                                    "BEGIN:VEVENT\r\nUID:o-1\r\nDTSTAMP:20260101T000000Z\r\n"
                                    "DTSTART:20270105T093000\r\nSUMMARY:x\r\n") +
                                o.lines + "END:VEVENT\r\nEND:VCALENDAR\r\n";
        const CalendarFile read = readCalendar(file, ReadOptions{}, Today);
        ASSERT_EQ(read.entries.size(), 1u);
        ASSERT_TRUE(read.entries[0].task) << read.entries[0].notImported.toStdString();
        EXPECT_EQ(read.entries[0].task->important, o.important);
        EXPECT_EQ(read.entries[0].task->untilDone, o.untilDone);
    }
}

// A task on a date without the date, and one of an unknown type, give no start to write. They are
// reported in the order given, each under its own number, and the valid task between them is still
// written.
TEST(CalendarWriter, LeavesOutWhatHasNoStartAndSaysSo) {
    const WrittenCalendar w =
        writeCalendar({{3, QStringLiteral("u-3"), make(TypeOnDate, "", "10:00")},
                       {4, QStringLiteral("u-4"), make(TypeOnDate, "01.02.2027", "10:00")},
                       {5, QStringLiteral("u-5"), make(-1, "01.02.2027", "10:00")}},
                      Today, Stamp);
    // Stops the test before the two reports are indexed.
    ASSERT_EQ(w.notWritten.size(), 2);
    EXPECT_TRUE(w.notWritten[0].startsWith(QStringLiteral("задача 3 не выгружена")));
    EXPECT_TRUE(w.notWritten[1].startsWith(QStringLiteral("задача 5 не выгружена")));
    EXPECT_EQ(QString::fromUtf8(w.text).count(QStringLiteral("BEGIN:VEVENT")), 1);
}

}  // namespace
}  // namespace velmora
