#include "scheduler/startup.h"

#include "fakenotificationarea.h"
#include "fakes.h"
#include "platform/notify/notifyicondata.h"
#include "tasks/clstasks.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <new>

namespace velmora {
namespace {

using namespace velmora::testing;

// The start-up in a folder without tasks.mdb, on recording services.
class StartupTest : public ::testing::Test {
  protected:
    QTemporaryDir emptyFolder;
    ManualClock clock{DateTime::fromParts(2007, 12, 17, 14, 7, 35)};
    RecordingNotificationArea area;
    ScriptedMessageBoxes boxes;
    RecordingProgramStarter starter;
    ScriptedRandom random;
    RecordingProgramEnd programEnd;
    const HostServices services{
        clock, boxes, area, starter, random, programEnd, [] { return 15.0f; }};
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

}  // namespace
}  // namespace velmora
