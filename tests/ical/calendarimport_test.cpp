// SPDX-License-Identifier: GPL-3.0-or-later
// What an import does with the task file: adds what fires, notes each UID so
// that nothing comes twice, and changes nothing when it fails.
#include "ical/calendarimport.h"
#include "ical/calendarexport.h"

#include "fakes.h"
#include "platform/apperror.h"
#include "tasks/clstask.h"
#include "tasks/clstasks.h"
#include "tasks/sqlitedb.h"
#include "tasks/taskstore.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::ManualClock;
using testing::TempDatabase;

// Friday 25 December 2026, 10:00.
const DateTime Now = DateTime::fromParts(2026, 12, 25, 10, 0, 0);
// One minute after Now, and the moment import() hands to addImportedTasks. A single event before
// it counts as past, so 1 December is left out, while a daily event begun on 7 December still has
// firings ahead.
const DateTime FirstMinute = DateTime::fromParts(2026, 12, 25, 10, 1, 0);

// The events go in as they are, so each must be a whole component ending in CRLF; otherwise
// END:VCALENDAR would run on from its last line.
QByteArray calendar(const QByteArray& events) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n" + events +
           "END:VCALENDAR\r\n";
}

// `more` lands inside the VEVENT just before its END line, so it can carry properties or a whole
// VALARM, each line with its own CRLF. `start` is pasted unchanged: a trailing Z makes it UTC.
QByteArray event(const char* uid, const char* start, const char* summary,
                 const QByteArray& more = {}) {
    return QByteArray("BEGIN:VEVENT\r\nUID:") + uid + "\r\nDTSTART:" + start +
           "\r\nSUMMARY:" + summary + "\r\n" + more + "END:VEVENT\r\n";
}

// The order of the members matters: store is built from db's directory and from clock, so both
// must be declared before it and outlive it.
class CalendarImportTest : public ::testing::Test {
  protected:
    // Reads the text and adds the result in one step. The outcomes run parallel to `entries`:
    // outcomes[i] tells what became of entries[i].
    std::vector<ImportOutcome> import(const TaskStore& into, const QByteArray& text) {
        entries = readCalendar(text, {}, Now.datePart()).entries;
        return addImportedTasks(into, entries, FirstMinute);
    }

    TempDatabase db;
    ManualClock clock{Now};
    TaskStore store{db.directory(), clock};
    // What the latest import() read. It is kept because importReport needs the entries beside
    // their outcomes; the next import() replaces it.
    std::vector<ImportEntry> entries;
};

TEST_F(CalendarImportTest, AddsWhatFiresAndSaysWhyTheRestIsLeftOut) {
    // Five events in file order: one ahead, one past, a daily one already begun, one without a
    // start, and one with an RDATE that a task cannot hold.
    const QByteArray file = calendar(
        event("a@x", "20270201T093000", "Планёрка") + event("b@x", "20261201T093000", "Прошлое") +
        event("c@x", "20261207T080000", "Зарядка", "RRULE:FREQ=DAILY\r\n") +
        "BEGIN:VEVENT\r\nUID:d@x\r\nSUMMARY:Без начала\r\nEND:VEVENT\r\n" +
        event("e@x", "20270301T120000Z", "Весна", "RDATE:20270302T120000Z\r\n"));
    const std::vector<ImportOutcome> outcomes = import(store, file);
    ASSERT_EQ(outcomes.size(), 5u);
    EXPECT_TRUE(outcomes[0].id);
    EXPECT_TRUE(outcomes[1].notImported.contains(QStringLiteral("время уже прошло")));
    EXPECT_TRUE(outcomes[2].id);
    EXPECT_TRUE(outcomes[3].notImported.contains(QStringLiteral("нет времени начала")));
    EXPECT_TRUE(outcomes[4].id);

    const Tasks tasks = readTasks(store);
    ASSERT_EQ(tasks.size(), 3u);
    // Three tasks were added, so the middle one is c@x whichever end the list starts from.
    clsTask& daily = *tasks[1];  // newest first
    EXPECT_EQ(daily.ID, *outcomes[2].id);
    EXPECT_EQ(daily.TYPE_(), TypeFromDate);
    // The start stays the event's own, though it lies before Now; it is not moved to the next
    // firing.
    EXPECT_EQ(daily.DATE_(), QStringLiteral("07.12.2026"));
    EXPECT_EQ(daily.TIME_(), QStringLiteral("08:00"));
    EXPECT_EQ(daily.CYCL_(), CycleOnce);
    EXPECT_EQ(daily.TEXT_(), QStringLiteral("Зарядка"));

    const QString report = importReport(entries, outcomes);
    const QStringList lines = report.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line for each of the five entries, then the totals.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("1. «Планёрка»: добавлена задача %1").arg(*outcomes[0].id));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("2. «Прошлое»: пропущено — ")));
    // The semicolon after the ID leads into the entry's warning: the task is added, and the report
    // still says what was lost.
    EXPECT_TRUE(lines[4].startsWith(
        QStringLiteral("5. «Весна»: добавлена задача %1; ").arg(*outcomes[4].id)));
    EXPECT_TRUE(lines[4].contains(QStringLiteral("RDATE")));
    EXPECT_EQ(lines[5], QStringLiteral("Событий в файле: 5, добавлено задач: 3, пропущено: 2"));
}

TEST_F(CalendarImportTest, AnEventIsNeverAddedTwice) {
    const QByteArray file = calendar(event("a@x", "20270201T093000", "Планёрка"));
    ASSERT_TRUE(import(store, file)[0].id);
    const std::int16_t first = readTasks(store).at(0)->ID;
    // The same bytes go into the same store, so a@x is already noted there and the second outcome
    // names the task made the first time.
    const std::vector<ImportOutcome> again = import(store, file);
    EXPECT_FALSE(again[0].id);
    EXPECT_EQ(again[0].notImported,
              QStringLiteral("уже импортировано раньше (задача %1)").arg(first));
    EXPECT_EQ(readTasks(store).size(), 1u);
}

TEST_F(CalendarImportTest, ExportedTasksKeepTheirUidsAndComeBackOnlyElsewhere) {
    import(store, calendar(event("foreign@x", "20270201T093000", "Чужое")));
    // This task is inserted directly, not imported, so it brings no UID from a file; the export
    // has to give it one that stays the same from then on.
    clsTask own(clock);
    own.TYPE_(TypeDaily);
    own.TIME_(QStringLiteral("07:30"));
    own.CYCL_(CycleOnce);
    own.TEXT_(QStringLiteral("Своё"));
    store.insert(own);
    const Tasks tasks = readTasks(store);
    const WrittenCalendar first = exportTasks(store, tasks, Now.datePart(), 0);
    const WrittenCalendar second = exportTasks(store, tasks, Now.datePart(), 0);
    EXPECT_EQ(first.text, second.text);  // the same UIDs at every export
    EXPECT_TRUE(first.text.contains("UID:foreign@x"));

    // Into the same file: both are there already.
    const std::vector<ImportOutcome> same = import(store, first.text);
    // The tasks come newest first, so the own task is entry 0 and the imported one entry 1. The
    // reasons differ: one UID belongs to a task of this store, the other was noted by an earlier
    // import.
    ASSERT_EQ(same.size(), 2u);
    EXPECT_TRUE(same[0].notImported.startsWith(QStringLiteral("это задача")))
        << same[0].notImported.toStdString();
    EXPECT_TRUE(same[1].notImported.startsWith(QStringLiteral("уже импортировано раньше")));

    // Into another: added, and written out from there with the same UIDs.
    TempDatabase otherDb;
    TaskStore other(otherDb.directory(), clock);
    // The other store has a database of its own and knows neither UID, so both entries are added.
    const std::vector<ImportOutcome> there = import(other, first.text);
    EXPECT_TRUE(there[0].id && there[1].id);
    const QByteArray back = exportTasks(other, readTasks(other), Now.datePart(), 0).text;
    for (const ImportEntry& e : readCalendar(first.text, {}, Now.datePart()).entries)
        EXPECT_TRUE(back.contains("UID:" + e.uid.toUtf8())) << e.uid.toStdString();
}

TEST_F(CalendarImportTest, ARuleAndItsLeftOutDaysReachTheTaskFileAndComeBack) {
    // 4 January and 1 March 2027 are both first Mondays, so the EXDATE removes a real occurrence.
    // The second event asks for two times a day, 9 and 17; its rule is refused without stopping
    // the first.
    const std::vector<ImportOutcome> outcomes = import(
        store,
        calendar(event("r@x", "20270104T093000", "Отчёт",
                       "RRULE:FREQ=MONTHLY;BYDAY=1MO\r\nEXDATE:20270301T093000\r\n"
                       "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER:-PT30M\r\nEND:VALARM\r\n") +
                 event("bad@x", "20270104T093000", "Часы", "RRULE:FREQ=DAILY;BYHOUR=9,17\r\n")));
    ASSERT_TRUE(outcomes[0].id) << outcomes[0].notImported.toStdString();
    EXPECT_TRUE(
        outcomes[1].notImported.startsWith(QStringLiteral("правило повторения не принято: ")))
        << outcomes[1].notImported.toStdString();
    const Tasks tasks = readTasks(store);
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0]->RULE_(), QStringLiteral("FREQ=MONTHLY;BYDAY=1MO"));
    // The task file holds the left-out day without a time. The export puts the task's 09:30 back,
    // giving 20270301T093000 below.
    EXPECT_EQ(tasks[0]->EXDATE_(), QStringLiteral("20270301"));
    EXPECT_EQ(tasks[0]->OPTIONS().aheadMinutes, 30);
    EXPECT_TRUE(tasks[0]->OPTIONS().sound);
    const QByteArray back = exportTasks(store, tasks, Now.datePart(), 0).text;
    // The line breaks on both sides make this match a whole line, so a rule with extra parts would
    // fail.
    EXPECT_TRUE(back.contains("\r\nRRULE:FREQ=MONTHLY;BYDAY=1MO\r\n")) << back.toStdString();
    EXPECT_TRUE(back.contains("\r\nEXDATE:20270301T093000\r\n"));
    EXPECT_TRUE(back.contains("\r\nTRIGGER:-PT30M\r\n"));
    EXPECT_TRUE(back.contains("\r\nACTION:AUDIO\r\n"));
}

TEST_F(CalendarImportTest, AFailureAddsNothing) {
    // The last ID but one is handed out: the second task overflows.
    db.exec(testing::insertRow(QStringLiteral("32766, 2, '', '09:00', 1, 0, 0, 'x', ''")));
    // The row goes, so the store looks empty, but its number stays used: a@x gets 32767, the
    // largest std::int16_t, and none is left for b@x.
    db.exec(QStringLiteral("DELETE FROM TBL_TASKS WHERE ID = 32766"));
    EXPECT_THROW(import(store, calendar(event("a@x", "20270201T093000", "a") +
                                        event("b@x", "20270201T093000", "b"))),
                 AppError);
    // The first task had been given an ID before the second failed, so an empty list shows that
    // its insertion was undone too.
    EXPECT_TRUE(readTasks(store).empty());
    // The UID table itself must not remain. Asking sqlite_master works whether or not the table
    // exists; a query on the table would fail when it doesn't.
    EXPECT_EQ(db.queryInt(QStringLiteral(
                  "SELECT count(*) FROM sqlite_master WHERE name = 'TBL_ICAL_UIDS'")),
              0);
}

}  // namespace
}  // namespace velmora
