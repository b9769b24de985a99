// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/calendaruidstore.h"

#include "fakes.h"
#include "tasks/sqlitedb.h"
#include "tasks/taskstore.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::ManualClock;
using testing::TempDatabase;

// A task written out comes back as the same task only to the file that wrote
// it: another file's UID, or an event's, is a new task.
TEST(CalendarUids, AnOwnUidNamesItsTaskToItsOwnFileOnly) {
    const QString identity = QStringLiteral("0123456789abcdef0123456789abcdef");
    const QString uid = ownTaskUid(identity, 7);
    EXPECT_EQ(uid, QStringLiteral("velmora-0123456789abcdef0123456789abcdef-7@velmora"));
    EXPECT_EQ(ownTaskOfUid(uid, identity), std::optional<std::int16_t>(7));
    EXPECT_EQ(ownTaskOfUid(ownTaskUid(identity, -3), identity), std::optional<std::int16_t>(-3));
    const QString other = QStringLiteral("fedcba9876543210fedcba9876543210");
    for (const QString& u :
         {ownTaskUid(other, 7), QStringLiteral("7@velmora"),
          QStringLiteral("velmora-0123456789abcdef0123456789abcdef-7x@velmora"),
          QStringLiteral("velmora-0123456789abcdef0123456789abcdef-99999@velmora"),
          QStringLiteral("velmora-0123456789abcdef0123456789abcdef-@velmora"),
          QStringLiteral("velmora-0123456789abcdef0123456789abcdef-7@example.org"),
          QStringLiteral("velmora-0123456789abcdef0123456789abcdef-7@velmorb"),
          QStringLiteral("event-1@example.org")}) {
        SCOPED_TRACE(u.toStdString());
        EXPECT_EQ(ownTaskOfUid(u, identity), std::nullopt);
    }
}

// The file keeps its identity and the imported UIDs; a file never asked to
// make one is left as it was.
TEST(CalendarUids, TheIdentityIsMadeOnceAndUidsAreKeptByTask) {
    TempDatabase db;
    ManualClock clock;
    const TaskStore store(db.directory(), clock);
    const CalendarUidStore uids(store);
    SqliteDb c = store.open();
    EXPECT_TRUE(uids.fileIdentity(c, false).isEmpty());
    EXPECT_FALSE(c.hasTable(QStringLiteral("TBL_ICAL_FILE")));
    const QString made = uids.fileIdentity(c);
    EXPECT_EQ(made.size(), 32);
    EXPECT_EQ(uids.fileIdentity(c), made);
    EXPECT_EQ(uids.fileIdentity(c, false), made);

    EXPECT_EQ(uids.taskOf(c, QStringLiteral("a@example.org")), std::nullopt);
    uids.record(c, QStringLiteral("a@example.org"), 4);
    EXPECT_EQ(uids.taskOf(c, QStringLiteral("a@example.org")), std::optional<std::int16_t>(4));
    EXPECT_EQ(uids.taskOf(c, QStringLiteral("A@example.org")), std::nullopt);
    EXPECT_EQ(uids.uidsByTask(c).value(4), QStringLiteral("a@example.org"));
}

}  // namespace
}  // namespace velmora
