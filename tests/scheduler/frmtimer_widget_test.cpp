#include "scheduler/frmtimer.h"

#include "fakenotificationarea.h"
#include "fakes.h"
#include "platform/notifyicondata.h"
#include "scheduler/startup.h"
#include "tasks/clstasks.h"
#include "tray/trayiconandballoon.h"
#include "ui/frmtasks.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <string>

namespace velmora {
namespace {

using namespace velmora::testing;

// Message boxes that record what was shown and run a hook while a box is
// "open", as the nested event loop of a real box lets ticks in.
class HookedMessageBoxes final : public MessageBoxes {
  public:
    MsgResult show(const QString& text, const QString& title, MsgIcon icon,
                   MsgButtons buttons) override {
        shown.push_back({text, title, icon, buttons});
        if (whileOpen) {
            auto hook = std::move(whileOpen);
            whileOpen = nullptr;
            hook();
        }
        return MsgResult::Ok;
    }
    std::vector<ScriptedMessageBoxes::Shown> shown;
    std::function<void()> whileOpen;
};

// The host with the minute check replaced by a script, for the paths around it.
class ScriptedHost final : public frmTimer {
  public:
    using frmTimer::frmTimer;
    std::function<std::vector<AppError>()> script;
    int checks = 0;

  protected:
    std::vector<AppError> runCheck() override {
        ++checks;
        if (script) return script();
        return frmTimer::runCheck();
    }
};

AppError notFound(const QString& what) {
    return AppError(errnum::FileNotFound, QStringLiteral("Файл не найден: ") + what);
}

struct CheckSeen {
    DateTime checkTime;
    bool isStartup;
};

class HostTest : public ::testing::Test {
  protected:
    TempDatabase db;
    ManualClock clock{DateTime::fromParts(2007, 12, 17, 14, 7, 35)};
    HookedMessageBoxes boxes;
    RecordingNotificationArea area;
    RecordingProgramStarter starter;
    ScriptedRandom random;
    RecordingProgramEnd programEnd;
    HostServices services{clock, boxes, area, starter, random, programEnd, [] { return 15.0f; }};
    clsTasks tasks{db.directory(), clock, boxes};
    ScriptedHost host{tasks, services};
    // Every check ends with the balloon call; what the check state held then.
    std::vector<CheckSeen> seen;

    void SetUp() override {
        tasks.Load();
        area.onNotify = [this](std::int32_t message, const NotifyIconRecord& r) {
            if (message == nid::NIM_MODIFY && getInt32(r, nid::uFlags) == nid::NIF_INFO)
                seen.push_back({host.check().checkTime, host.check().isStartup});
        };
    }

    void tickAt(int h, int m, int s, int ms = 0) {
        clock.set(DateTime::fromParts(2007, 12, 17, h, m, s), ms);
        host.tmrTimer_Timer();
    }
    std::vector<std::int32_t> requests() const {
        std::vector<std::int32_t> out;
        for (const auto& c : area.notifyCalls()) out.push_back(c.message);
        return out;
    }
};

TEST_F(HostTest, StartupChecksAtOnceThenAtTheNextWholeMinute) {
    host.Form_Load();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].checkTime, DateTime::fromTime(14, 7, 35));
    EXPECT_TRUE(seen[0].isStartup);
    EXPECT_FALSE(host.check().isStartup);

    for (int s = 36; s <= 59; ++s) tickAt(14, 7, s, 1);
    EXPECT_EQ(seen.size(), 1u);
    tickAt(14, 8, 0, 1);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].checkTime, DateTime::fromTime(14, 8, 0));
    EXPECT_FALSE(seen[1].isStartup);
    // A late tick after a missed second 0 still checks the minute, at second 0.
    tickAt(14, 8, 59, 990);
    tickAt(14, 9, 1, 5);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].checkTime, DateTime::fromTime(14, 9, 0));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(HostTest, LoadAddsTheIconWithTheWindowTheIconAndTheTooltip) {
    host.Form_Load();
    const auto calls = area.notifyCalls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0].message, nid::NIM_ADD);
    EXPECT_EQ(calls[1].message, nid::NIM_SETVERSION);
    const NotifyIconRecord& r = calls[0].record;
    EXPECT_EQ(getInt32(r, nid::hWnd), host.handle());
    EXPECT_EQ(getInt32(r, nid::uID), host.handle());
    EXPECT_NE(getInt32(r, nid::hIcon), 0);
    EXPECT_EQ(getText(r, nid::szTip, nid::szTipLength), QStringLiteral("Velmora"));
    // The start-up check's balloon, with the product name as title.
    EXPECT_EQ(getText(calls[2].record, nid::szInfoTitle, nid::szInfoTitleLength),
              QStringLiteral("Velmora"));
    EXPECT_EQ(host.cTray()->ToolTipText(), QStringLiteral("Velmora"));
}

TEST_F(HostTest, TheWindowTheTimerAndTheMenu) {
    EXPECT_FALSE(host.isVisible());
    EXPECT_EQ(host.windowTitle(), QStringLiteral("frmTimer"));
    EXPECT_FALSE(host.windowIcon().isNull());
    EXPECT_EQ(host.mnuTray->title(), QStringLiteral("[Tray]"));
    const QList<QAction*> items = host.mnuTray->actions();
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0], host.mnuTrayOpen);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Открыть"));
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), QStringLiteral("Информация"));
    EXPECT_TRUE(items[3]->isSeparator());
    EXPECT_EQ(items[4]->text(), QStringLiteral("Выход"));

    // Armed to just after the clock's next whole second.
    clock.set(DateTime::fromParts(2007, 12, 17, 14, 7, 35), 400);
    host.tmrTimer_Timer();
    EXPECT_TRUE(host.tmrTimer->isActive());
    EXPECT_TRUE(host.tmrTimer->isSingleShot());
    EXPECT_EQ(host.tmrTimer->timerType(), Qt::PreciseTimer);
    EXPECT_EQ(host.tmrTimer->interval(), MinuteGate::nextTickDelay(clock.nowMsecs()));
}

TEST_F(HostTest, InformationShowsTheVersionTitleAndThreeLines) {
    host.mnuTrayInfo_Click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    const auto& b = boxes.shown[0];
    EXPECT_EQ(b.title, QStringLiteral("Velmora 1.0.5"));
    EXPECT_EQ(b.icon, MsgIcon::Information);
    EXPECT_EQ(b.buttons, MsgButtons::Ok);
    const QStringList lines = b.text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Разработка:"));
    EXPECT_FALSE(lines[1].isEmpty());
    EXPECT_FALSE(lines[2].isEmpty());
}

TEST_F(HostTest, ExitRemovesTheIconThenEndsTheProgramWithTheTaskWindowOpen) {
    host.Form_Load();
    host.mnuTrayOpen_Click();
    ASSERT_NE(host.tasksWindow(), nullptr);
    ASSERT_TRUE(host.tasksWindow()->isVisible());
    area.onNotify = [this](std::int32_t, const NotifyIconRecord&) {
        EXPECT_TRUE(programEnd.exitCodes.empty()) << "icon removed after the end";
    };
    host.mnuTrayClose_Click();
    EXPECT_EQ(requests().back(), nid::NIM_DELETE);
    EXPECT_EQ(programEnd.exitCodes, std::vector<int>{0});
    // No close handling of the other window ran.
    EXPECT_TRUE(host.tasksWindow()->isVisible());
    // Nothing runs after the end.
    const auto before = seen.size();
    tickAt(14, 9, 0, 1);
    EXPECT_EQ(seen.size(), before);
}

TEST_F(HostTest, OpenCreatesTheTaskWindowOnceAndBringsItBackNormal) {
    host.mnuTrayOpen_Click();
    frmTasks* w = host.tasksWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    w->hide();
    w->setWindowState(Qt::WindowMinimized);
    host.mnuTrayOpen_Click();
    EXPECT_EQ(host.tasksWindow(), w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(w->isModal());
}

TEST_F(HostTest, TheMenuOpensOnRightButtonUpAndBalloonClickOnly) {
    host.Form_Load();
    struct Case {
        int message;
        bool opens;
    };
    const Case cases[] = {{512, false}, {513, false}, {514, false},  {515, false}, {516, false},
                          {517, true},  {519, false}, {1026, false}, {1029, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        area.calls.clear();
        bool shown = false;
        QTimer::singleShot(0, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                shown = popup == host.mnuTray;
                popup->close();
            }
        });
        area.mouseDown(host.handle(), 2, static_cast<float>(c.message) * 15.0f, 0.0f);
        if (!c.opens) QApplication::processEvents();
        EXPECT_EQ(shown, c.opens);
        std::vector<std::string> names;
        for (const auto& call : area.calls) names.push_back(call.name);
        if (c.opens)
            EXPECT_EQ(names, (std::vector<std::string>{"SetForegroundWindow", "PostMessageA"}));
        else
            EXPECT_TRUE(names.empty());
    }
}

TEST_F(HostTest, FailuresOfACheckAreShownOneBoxEachAndTheProgramGoesOn) {
    host.Form_Load();
    host.script = [] { return std::vector<AppError>{notFound("a"), notFound("b")}; };
    tickAt(14, 8, 0, 1);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("53\r\nФайл не найден: a"));
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Error"));
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Critical);
    EXPECT_EQ(boxes.shown[1].text, QStringLiteral("53\r\nФайл не найден: b"));
    EXPECT_TRUE(programEnd.exitCodes.empty());
}

TEST_F(HostTest, AFailureWhileABoxIsOpenGoesToTheLogAndTicksGoOn) {
    host.Form_Load();
    host.script = [] { return std::vector<AppError>{notFound("first")}; };
    boxes.whileOpen = [this] {
        host.script = [] { return std::vector<AppError>{notFound("second")}; };
        tickAt(14, 9, 0, 1);
    };
    ::testing::internal::CaptureStderr();
    tickAt(14, 8, 0, 1);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(host.checks, 3);  // start-up, 14:08 and 14:09 while the box was open
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.endsWith(QStringLiteral("first")));
    EXPECT_NE(log.find("53"), std::string::npos) << log;
    EXPECT_NE(log.find("second"), std::string::npos) << log;
    // The box is closed again: the next failure gets its own.
    tickAt(14, 10, 0, 1);
    EXPECT_EQ(boxes.shown.size(), 2u);
}

TEST_F(HostTest, AnErrorOfARegularCheckIsShownAndTheProgramGoesOn) {
    host.Form_Load();
    host.script = []() -> std::vector<AppError> {
        throw AppError(13, QStringLiteral("Несоответствие типа"));
    };
    tickAt(14, 8, 0, 1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("13\r\nНесоответствие типа"));
    EXPECT_TRUE(programEnd.exitCodes.empty());
    host.script = nullptr;
    tickAt(14, 9, 0, 1);
    EXPECT_EQ(host.checks, 3);
}

TEST_F(HostTest, ChecksNeverOverlap) {
    host.Form_Load();
    int depth = 0;
    host.script = [&] {
        ++depth;
        EXPECT_EQ(depth, 1);
        // A tick that got in during the check.
        tickAt(14, 9, 0, 1);
        --depth;
        return std::vector<AppError>{};
    };
    tickAt(14, 8, 0, 1);
    EXPECT_EQ(host.checks, 2);
    // The minute the overlapping tick saw is checked by the next tick.
    host.script = nullptr;
    tickAt(14, 9, 1, 1);
    EXPECT_EQ(host.checks, 3);
    EXPECT_EQ(host.check().checkTime, DateTime::fromTime(14, 9, 0));
}

TEST_F(HostTest, AFailedProgramStartInTheStartupCheckIsShownAndTheProgramGoesOn) {
    host.script = [] { return std::vector<AppError>{notFound("x")}; };
    bool startupFlagDuringBox = true;
    boxes.whileOpen = [&] { startupFlagDuringBox = host.check().isStartup; };
    host.Form_Load();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("53\r\nФайл не найден: x"));
    EXPECT_FALSE(startupFlagDuringBox);
    EXPECT_TRUE(programEnd.exitCodes.empty());
    EXPECT_EQ(requests().back(), nid::NIM_SETVERSION);  // the icon stays
}

TEST_F(HostTest, AnErrorInTheStartupCheckShowsTheBoxAndEndsTheProgram) {
    host.script = []() -> std::vector<AppError> {
        throw AppError(6, QStringLiteral("Переполнение"));
    };
    int checksDuringBox = -1;
    boxes.whileOpen = [&] {
        host.script = nullptr;
        tickAt(14, 8, 0, 1);
        checksDuringBox = host.checks;
    };
    host.Form_Load();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("6\r\nПереполнение"));
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Error"));
    EXPECT_EQ(checksDuringBox, 1);  // no check while the box is open
    EXPECT_EQ(programEnd.exitCodes, std::vector<int>{1});
    EXPECT_EQ(requests().back(), nid::NIM_DELETE);
    EXPECT_FALSE(host.check().isStartup);
}

TEST(StartupTest, AMissingDatabaseDoesNotStopTheHostFromLoading) {
    QTemporaryDir emptyFolder;
    ManualClock clock{DateTime::fromParts(2007, 12, 17, 14, 7, 35)};
    RecordingNotificationArea area;
    HookedMessageBoxes boxes;
    RecordingProgramStarter starter;
    ScriptedRandom random;
    RecordingProgramEnd programEnd;
    const HostServices services{
        clock, boxes, area, starter, random, programEnd, [] { return 15.0f; }};
    Startup startup(emptyFolder.path(), services);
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

}  // namespace
}  // namespace velmora
