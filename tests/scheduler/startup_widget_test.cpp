// SPDX-License-Identifier: GPL-3.0-or-later
#include "scheduler/startup.h"

#include "fakenotificationarea.h"
#include "fakes.h"
#include "platform/notify/notifyicondata.h"
#include "tasks/clstasks.h"
#include "tasks/journalstore.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <new>

namespace velmora {
namespace {

using namespace velmora::testing;

// Recording services for a start-up at 17.12.2007 14:07:35.
struct RecordingServices {
    ManualClock clock{DateTime::fromParts(2007, 12, 17, 14, 7, 35)};
    RecordingNotificationArea area;
    ScriptedMessageBoxes boxes;
    RecordingProgramStarter starter;
    ScriptedRandom random;
    RecordingProgramEnd programEnd;
    const HostServices services{
        clock, boxes, area, starter, random, programEnd, [] { return 15.0f; }};
};

// The start-up in a folder without tasks.mdb.
class StartupTest : public ::testing::Test, protected RecordingServices {
  protected:
    QTemporaryDir emptyFolder;
    Startup startup{emptyFolder.path(), services};
};

TEST_F(StartupTest, AMissingDatabaseDoesNotStopTheHostFromLoading) {
    startup.Main();
    // The collection reports the missing file itself; the host loads after it.
    for (const auto& b : boxes.shown) EXPECT_EQ(b.title, QStringLiteral("Error"));
    ASSERT_NE(startup.host(), nullptr);
    EXPECT_EQ(startup.tasks()->Count(), 0);
    const auto calls = area.notifyCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].message, nid::NIM_ADD);
    EXPECT_EQ(getInt32(calls[2].record, nid::uFlags), nid::NIF_INFO);
    EXPECT_EQ(calls[2].record[nid::szInfo], 0);  // nothing fired: an empty balloon text
    EXPECT_TRUE(programEnd.exitCodes.empty());
}

// Memory that runs out in the start-up itself (here while the collection's
// box about the missing file is open) ends on the start-up error path.
TEST_F(StartupTest, OutOfMemoryInTheStartupShowsTheBoxAndEndsTheProgram) {
    boxes.whileOpen = [] { throw std::bad_alloc(); };
    startup.Main();
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_TRUE(boxes.shown[0].text.startsWith(QStringLiteral("14\r\n")));
    EXPECT_EQ(boxes.shown[1].text, QStringLiteral("7\r\nНедостаточно памяти"));
    EXPECT_EQ(programEnd.exitCodes, std::vector<int>{1});
}

// The start-up check's firings go to the folder's journal, and so does the
// end of the program it started, when the starter reports it.
TEST(StartupJournalTest, TheStartupFiringsAndTheirProgramsEndsAreJournalled) {
    TempDatabase db;
    db.exec(insertRow("1, 2, '', '08:00', 1, 0, 0, 'Утро', 'backup'"));
    RecordingServices host;
    Startup startup{db.directory(), host.services};
    startup.Main();
    ASSERT_TRUE(host.starter.ended);
    host.starter.ended(1001, ProgramExit{false, 2});
    const std::vector<JournalEntry> got = JournalStore(db.directory()).last(10);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].origin, FiringOrigin::Startup);
    EXPECT_EQ(got[0].lines, QStringLiteral("Утро"));
    EXPECT_EQ(got[0].pid, 1001);
    EXPECT_EQ(got[0].exit, (ProgramExit{false, 2}));
    EXPECT_TRUE(host.boxes.shown.empty());
}

}  // namespace
}  // namespace velmora
