// SPDX-License-Identifier: GPL-3.0-or-later
#include "sync/syncstore.h"

#include "fakes.h"
#include "tasks/taskstore.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace velmora::testing;

// A file that synced before the server's event text was kept: its items
// read with none and the file stays as it was; the first write adds the
// column, and the text comes back as written.
TEST(SyncStore, AnItemTableOfTheEarlierFormReadsUnchangedAndTakesTheTextAtItsFirstWrite) {
    TempDatabase db;
    ManualClock clock;
    const TaskStore store(db.directory(), clock);
    db.exec(QStringLiteral(
        "CREATE TABLE TBL_SYNC_ITEMS (HREF_ TEXT PRIMARY KEY NOT NULL, ID INTEGER NOT NULL, UID_ "
        "TEXT NOT NULL, ETAG_ TEXT NOT NULL, BASE_ TEXT NOT NULL, HELDRUN_ TEXT NOT NULL);"
        "INSERT INTO TBL_SYNC_ITEMS VALUES ('/cal/a.ics', 3, 'a@x', '\"1\"', '', '')"));
    const QByteArray before = fileBytes(db.path());
    const std::vector<SyncItem> old = SyncStore(store).items();
    ASSERT_EQ(old.size(), 1u);
    EXPECT_EQ(old[0].id, 3);
    EXPECT_TRUE(old[0].serverText.isEmpty());
    EXPECT_EQ(fileBytes(db.path()), before);

    SyncItem b;
    b.href = QStringLiteral("/cal/b.ics");
    b.id = 4;
    b.serverText = "BEGIN:VCALENDAR\r\nX-PHONE:ё\r\nEND:VCALENDAR\r\n";
    SyncStore(store).putItem(b);
    const std::vector<SyncItem> now = SyncStore(store).items();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0], old[0]);
    EXPECT_EQ(now[1], b);
}

// The kept copy a conflict is merged against holds every synced value,
// the acknowledgements too (a value left out would differ from the task at
// every sync and go out again each time).
TEST(SyncStore, TheBaseTextKeepsEveryValue) {
    CalendarTask t;
    t.type = TypeFromDate;
    t.date = QStringLiteral("07.01.2030");
    t.time = QStringLiteral("09:30");
    t.every = 15;
    t.message = QStringLiteral("Планёрка\r\nв 301");
    t.rule = QStringLiteral("FREQ=WEEKLY;BYDAY=MO");
    t.exceptions = {DateTime::fromParts(2030, 1, 14, 9, 30, 0)};
    t.aheadMinutes = 10;
    t.sound = t.paused = t.wake = t.important = true;
    t.untilDone = 5;
    t.acknowledged = DateTime::fromParts(2030, 1, 7, 9, 31, 12);
    t.snoozedUntil = DateTime::fromParts(2030, 1, 7, 9, 45, 0);
    EXPECT_EQ(baseFromText(baseText(t)), t);
    EXPECT_EQ(baseFromText(baseText(CalendarTask{})), CalendarTask{});
}

}  // namespace
}  // namespace velmora
