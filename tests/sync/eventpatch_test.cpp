// SPDX-License-Identifier: GPL-3.0-or-later
#include "sync/eventpatch.h"

#include "ical/calendarreader.h"
#include "ical/calendarwriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace velmora {
namespace {

// A phone's event: a zone, an attendee, its own property, two alarms (the
// warning 15 minutes ahead, and a second one with a property of its own).
const QByteArray Phone =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\n"
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
    "END:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
    "END:DAYLIGHT\r\nEND:VTIMEZONE\r\n"
    "BEGIN:VEVENT\r\nUID:p@example.org\r\nDTSTAMP:20260101T000000Z\r\n"
    "DTSTART;TZID=Europe/Berlin:20300107T093000\r\nDTEND;TZID=Europe/Berlin:20300107T100000\r\n"
    "SUMMARY:Планёрка\r\nATTENDEE:mailto:olga@example.org\r\nX-PHONE-COLOR:#3366ff\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Планёрка\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Планёрка\r\nTRIGGER:-PT5M\r\n"
    "X-PHONE-ALARM-ID:a-5\r\nEND:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

const DateTime Today = DateTime::fromDate(2027, 1, 4);

CalendarTask taskOf(const QByteArray& text) {
    ReadOptions options;
    options.importPrograms = true;
    const CalendarFile f = readCalendar(text, options, Today);
    EXPECT_FALSE(f.entries.empty());
    return f.entries.empty() || !f.entries.front().task ? CalendarTask{} : *f.entries.front().task;
}

QString unfolded(const QByteArray& text) {
    return QString::fromUtf8(text).remove(QStringLiteral("\r\n ")).remove(QStringLiteral("\n "));
}

struct Row {
    const char* name;
    std::function<void(CalendarTask&)> change;
    std::vector<const char*> kept;  // lines still there as the phone had them
    std::vector<const char*> gone;  // the phone's lines replaced by ours
    std::vector<const char*> added;
};

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

class EventPatch : public ::testing::TestWithParam<Row> {};

// What the task changed goes in, in Velmora's form; what the phone keeps
// that Velmora has no use for stays; the patched event reads as the task.
TEST_P(EventPatch, PutsInWhatChangedAndKeepsTheRest) {
    const Row& row = GetParam();
    CalendarTask task = taskOf(Phone);
    row.change(task);
    const QByteArray ours =
        writeCalendar({{1, QStringLiteral("p@example.org"), task}}, Today, 0).text;
    const QByteArray patched = patchedEvent(Phone, ours, task, Today);
    ASSERT_FALSE(patched.isEmpty());
    const QString text = unfolded(patched);
    for (const char* line : {"ATTENDEE:mailto:olga@example.org", "X-PHONE-COLOR:#3366ff",
                             "X-PHONE-ALARM-ID:a-5", "TRIGGER:-PT5M", "BEGIN:VTIMEZONE"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line;
    for (const char* line : row.kept) EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line;
    for (const char* line : row.gone) EXPECT_FALSE(text.contains(QString::fromUtf8(line))) << line;
    for (const char* line : row.added) EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line;
    EXPECT_EQ(text.count(QStringLiteral("UID:")), 1);
    EXPECT_EQ(taskOf(patched), task);
}

const Row Rows[] = {
    {"Message",
     [](CalendarTask& t) { t.message = QStringLiteral("Планёрка в 301"); },
     {"DTSTART;TZID=Europe/Berlin:20300107T093000", "DTEND;TZID=Europe/Berlin", "TRIGGER:-PT15M"},
     {"SUMMARY:Планёрка\r"},
     {"SUMMARY:Планёрка в 301"}},
    {"Time",
     [](CalendarTask& t) { t.time = QStringLiteral("11:00"); },
     {"SUMMARY:Планёрка", "TRIGGER:-PT15M"},
     {"DTSTART;TZID", "DTEND"},
     {"DTSTART:20300107T110000"}},
    {"WarningAhead",
     [](CalendarTask& t) { t.aheadMinutes = 30; },
     {"DTSTART;TZID=Europe/Berlin:20300107T093000"},
     {"TRIGGER:-PT15M"},
     {"TRIGGER:-PT30M"}},
    {"SoundAndPause",
     [](CalendarTask& t) {
         t.sound = true;
         t.paused = true;
     },
     {"TRIGGER:-PT15M"},
     {},
     {"ACTION:AUDIO", "X-VELMORA-PAUSED:TRUE"}},
    {"MarkedDone",
     [](CalendarTask& t) { t.acknowledged = DateTime::fromParts(2030, 1, 7, 9, 31, 0); },
     {"TRIGGER:-PT15M"},
     {},
     {"X-MOZ-LASTACK:20300107T083100Z", "ACKNOWLEDGED:20300107T083100Z"}},
};

INSTANTIATE_TEST_SUITE_P(Rows, EventPatch, ::testing::ValuesIn(Rows),
                         [](const auto& info) { return std::string(info.param.name); });

// Marked done: every alarm of the event says so, the phone's second one too.
TEST(EventPatchDone, EveryAlarmIsAcknowledged) {
    CalendarTask task = taskOf(Phone);
    task.acknowledged = DateTime::fromParts(2030, 1, 7, 9, 31, 0);
    const QByteArray ours =
        writeCalendar({{1, QStringLiteral("p@example.org"), task}}, Today, 0).text;
    EXPECT_EQ(unfolded(patchedEvent(Phone, ours, task, Today))
                  .count(QStringLiteral("ACKNOWLEDGED:20300107T083100Z")),
              2);
}

TEST(EventPatchRefused, NoEventToPatchGivesNothing) {
    const CalendarTask task = taskOf(Phone);
    const QByteArray ours =
        writeCalendar({{1, QStringLiteral("p@example.org"), task}}, Today, 0).text;
    EXPECT_TRUE(patchedEvent("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n", ours, task, Today).isEmpty());
    EXPECT_TRUE(patchedEvent("garbage", ours, task, Today).isEmpty());
}

// Ends that name no component: the reader still finds a task in the text,
// but libical's parse of it has another root than a calendar, and a patch
// of that would go back to the server as no calendar at all (found by the
// fuzz target).
TEST(EventPatchRefused, AServerTextLibicalReadsAsNoCalendarGivesNothing) {
    const CalendarTask task = taskOf(Phone);
    const QByteArray ours =
        writeCalendar({{1, QStringLiteral("p@example.org"), task}}, Today, 0).text;
    const QByteArray broken =
        "BEGIN:VCALENDAR\nBEGIN:VTODO\nDUE:2020115Z\nSUMMARY:L\nEND;\nEND:\n"
        "BEGIN:VEVENT\nEND:\nEND:";
    const QByteArray patched = patchedEvent(broken, ours, task, Today);
    EXPECT_TRUE(patched.isEmpty()) << patched.left(60).constData();
}

}  // namespace
}  // namespace velmora
