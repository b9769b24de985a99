// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/notificationstore.h"

#include "fakes.h"
#include "tasks/taskstore.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::fileBytes;
using testing::ManualClock;
using testing::TempDatabase;

class NotificationStoreTest : public ::testing::Test {
  protected:
    TempDatabase db;
    ManualClock clock;
    TaskStore tasks{db.directory(), clock};
    NotificationStore store{tasks};
};

// Reading and dropping change nothing in a file that has kept none.
TEST_F(NotificationStoreTest, AFileWithoutTheTableKeepsNoneAndIsLeftUnchanged) {
    const QByteArray before = fileBytes(db.path());
    EXPECT_TRUE(store.read(QStringLiteral(":1.7")).empty());
    store.drop(3);
    store.dropAll();
    EXPECT_EQ(fileBytes(db.path()), before);
}

// What one service shows is kept for it alone, the newest at most, and goes
// when the service closes it, when it is shown again under the same id, or
// when another service (a new session) shows one.
TEST_F(NotificationStoreTest, KeepsTheNewestOfOneServiceOnly) {
    const QString service = QStringLiteral(":1.7");
    const auto count = static_cast<std::uint32_t>(KeptNotifications::MostKept);
    for (std::uint32_t id = 1; id <= count + 5; ++id)
        store.keep(service, id, QStringLiteral("строка %1").arg(id));
    store.keep(service, 10, QStringLiteral("заменена"));
    store.drop(11);
    std::map<std::uint32_t, QString> kept = store.read(service);
    EXPECT_EQ(kept.size(), count - 1);
    EXPECT_EQ(kept.begin()->first, 6u);  // 1 to 5 went
    EXPECT_EQ(kept[10], QStringLiteral("заменена"));
    EXPECT_EQ(kept.count(11), 0u);
    EXPECT_TRUE(store.read(QStringLiteral(":1.9")).empty());

    store.keep(QStringLiteral(":1.9"), 4, QStringLiteral("новая сессия"));
    EXPECT_TRUE(store.read(service).empty());
    EXPECT_EQ(store.read(QStringLiteral(":1.9")),
              (std::map<std::uint32_t, QString>{{4, QStringLiteral("новая сессия")}}));
    store.dropAll();
    EXPECT_TRUE(store.read(QStringLiteral(":1.9")).empty());
    EXPECT_EQ(
        db.queryText(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'TBL_TASKS'")),
        QStringLiteral("1"));
}

}  // namespace
}  // namespace velmora
