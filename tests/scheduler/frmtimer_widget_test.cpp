// SPDX-License-Identifier: GPL-3.0-or-later
#include "scheduler/frmtimer.h"

#include "childprocess.h"
#include "fakenotificationarea.h"
#include "fakes.h"
#include "platform/notify/notifyicondata.h"
#include "platform/wakealarm.h"
#include "tasks/ackstore.h"
#include "tasks/clstasks.h"
#include "tasks/journal.h"
#include "tasks/journalstore.h"
#include "tasks/taskchoice.h"
#include "tray/trayiconandballoon.h"
#include "ui/frmjournal.h"
#include "ui/frmquickadd.h"
#include "ui/frmtasks.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace velmora {
namespace {

using namespace velmora::testing;

// The host with the minute check replaced by a script, for the paths around it.
class ScriptedHost final : public frmTimer {
  public:
    using frmTimer::frmTimer;
    // While this is empty the real minute check runs. A test that needs an ordinary start sets it
    // after Form_Load; one about the start-up check sets it before. The errors it returns are
    // shown by the host one box each, whereas an exception thrown from it takes the host's other
    // error path.
    std::function<std::vector<AppError>()> script;
    // Counts real and scripted checks alike, the start-up check included, so a host that has only
    // been loaded stands at 1.
    int checks = 0;
    // Runs instead of opening the tray menu.
    std::function<void()> popup;

    // Stands in for the blocking menu so that a test can throw from the place where the menu would
    // open. With no popup set, the real menu opens and needs someone to close it.
    void PopupMenu(QMenu& menu, const QVariant& flags, const QVariant& x, const QVariant& y,
                   const QVariant& defaultMenu) override {
        if (popup) return popup();
        frmTimer::PopupMenu(menu, flags, x, y, defaultMenu);
    }

  protected:
    std::vector<AppError> runCheck(const MinuteCheck& plan) override {
        // Counted before the script runs, so a check that throws is counted too.
        ++checks;
        if (script) return script();
        return frmTimer::runCheck(plan);
    }
};

// The number comes out as 53 in the box: notFound("a") is shown as "53", a line break, then the
// text ending in "a".
AppError notFound(const QString& what) {
    return AppError(errnum::FileNotFound, QStringLiteral("Файл не найден: ") + what);
}

// A copy taken during the balloon call. The start-up flag is already cleared when Form_Load
// returns, so reading it from the host afterwards would be too late.
struct CheckSeen {
    DateTime checkTime;
    bool isStartup;
};

class HostTest : public ::testing::Test {
  protected:
    TempDatabase db;
    // Starts in the middle of a minute, so the start-up check (second 35) can be told from the
    // minute checks, which carry second 0.
    ManualClock clock{DateTime::fromParts(2007, 12, 17, 14, 7, 35)};
    ScriptedMessageBoxes boxes;
    RecordingNotificationArea area;
    RecordingProgramStarter starter;
    ScriptedRandom random;
    RecordingProgramEnd programEnd;
    // The folder syncs with --no-alarms: this machine fires nothing.
    bool syncOnly = false;
    // The last function reads syncOnly when it is called, so a test may still change the flag
    // after the fixture is built, as long as it does so before Form_Load. The 15.0f is the factor
    // by which the tests multiply a mouse message's number when they send it as an x position.
    HostServices services{clock,
                          boxes,
                          area,
                          starter,
                          random,
                          programEnd,
                          [] { return 15.0f; },
                          {},
                          [this] { return syncOnly; }};
    clsTasks tasks{db.directory(), clock, boxes};
    ScriptedHost host{tasks, services};
    // Every check ends with the balloon call; what the check state held then.
    std::vector<CheckSeen> seen;

    // Form_Load is left to each test, because the start-up check runs inside it and many tests
    // must first add rows, a journal or a script.
    void SetUp() override {
        tasks.Load();
        // There is one handler: a test that assigns onNotify itself replaces this one, and seen
        // then stops growing.
        area.onNotify = [this](std::int32_t message, const NotifyIconRecord& r) {
            // The flags are compared for equality rather than masked, so a change of the icon or
            // tooltip that carries other flags is not taken for a check's balloon.
            if (message == nid::NIM_MODIFY && getInt32(r, nid::uFlags) == nid::NIF_INFO)
                seen.push_back({host.check().checkTime(), host.check().isStartup()});
        };
    }

    // Calls the timer's handler directly, so no real time passes and the result does not depend on
    // the machine's speed. The day is fixed at 17.12.2007; a time earlier than the last one plays
    // a clock that was set back.
    void tickAt(int h, int m, int s, int ms = 0) {
        clock.set(DateTime::fromParts(2007, 12, 17, h, m, s), ms);
        host.tmrTimer_Timer();
    }
    // The message codes in the order they were sent, so back() is the latest request to the
    // notification area.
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
    EXPECT_FALSE(host.check().isStartup());

    // Twenty-four ticks, seconds 36 to 59, within the minute the start-up check already covered:
    // none of them may check again.
    for (int s = 36; s <= 59; ++s) tickAt(14, 7, s, 1);
    EXPECT_EQ(seen.size(), 1u);
    tickAt(14, 8, 0, 1);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].checkTime, DateTime::fromTime(14, 8, 0));
    EXPECT_FALSE(seen[1].isStartup);
    // A late tick after a missed second 0 still checks the minute, at second 0.
    tickAt(14, 8, 59, 990);
    // The tick at 14:08:59.990 is followed by one at 14:09:01.005, so no tick falls in second 0.
    // The gate goes by the minute having changed, and the check gets 14:09:00 as its time.
    tickAt(14, 9, 1, 5);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].checkTime, DateTime::fromTime(14, 9, 0));
    EXPECT_TRUE(boxes.shown.empty());
}

// The task list's next runs count from the gate's first minute still to
// check: after the clock went back past a task's minute, not that minute
// again, which the gate will not check a second time.
TEST_F(HostTest, TheTaskListsNextRunFollowsTheMinuteGateAfterTheClockWentBack) {
    db.exec(
        QStringLiteral("INSERT INTO TBL_TASKS (TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, "
                       "TEXT_, RUNA_) VALUES (2, '', '14:20', 1, 0, 0, 'Чай', '')"));
    // SetUp has already loaded the empty table; rows added by SQL reach the collection only
    // through another Load.
    tasks.Load();
    host.Form_Load();
    host.mnuTrayOpen_Click();
    ASSERT_NE(host.tasksWindow(), nullptr);
    // Asks the model anew at each call, so it returns what the list shows at that moment and not a
    // text kept from before.
    const auto toolTip = [&] {
        const QAbstractItemModel* model =
            host.tasksWindow()->findChild<QTreeView*>(QStringLiteral("ListView"))->model();
        return model->index(0, 0).data(Qt::ToolTipRole).toString();
    };
    EXPECT_TRUE(toolTip().contains(QStringLiteral("17.12.2007 14:20")));
    // Checks every minute from 14:08 to 14:25, the task's 14:20 among them, which leaves 14:26 as
    // the gate's first minute still to check. Counted from the clock, now back at 14:12:30, the
    // next run would be today's 14:20; counted from the gate it is tomorrow's.
    for (int m = 8; m <= 25; ++m) tickAt(14, m, 0, 1);
    tickAt(14, 12, 30);  // set back 13 minutes
    EXPECT_EQ(host.firstMinuteToCheck(), DateTime::fromParts(2007, 12, 17, 14, 26, 0));
    EXPECT_TRUE(toolTip().contains(QStringLiteral("18.12.2007 14:20"))) << toolTip().toStdString();
}

// Keeps each moment it is given, in order; an empty value means that no wake is wanted. The wait
// returns at once and reports success, so the sleep path can be tested without a delay.
class RecordingWakeAlarm final : public WakeAlarm {
  public:
    void arm(std::optional<DateTime> at) override { armed.push_back(at); }
    bool waitArmed(int) override {
        ++waits;
        return true;
    }
    QStringList problems() override { return {}; }
    std::vector<std::optional<DateTime>> armed;
    int waits = 0;
};

// The wake alarm follows what the host sees: the row commands of the task
// list, each check, a sleep; a snoozed reminder wakes nothing.
TEST_F(HostTest, TheWakeAlarmMovesWithTheListsCommandsAndEachCheck) {
    db.exec(
        QStringLiteral("INSERT INTO TBL_TASKS (ID, TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, "
                       "TEXT_, RUNA_) VALUES (1, 2, '', '14:20', 1, 0, 0, 'Будильник', '')"));
    tasks.Load();
    TaskOptions wakes;
    wakes.wake = true;
    // Options are set on the task object, so Save is needed to put them in the database as well.
    tasks.task(0)->OPTIONS(wakes);
    tasks.task(0)->Save();
    host.Form_Load();
    RecordingWakeAlarm alarm;
    host.setWakeAlarm(&alarm);
    const auto minute = [](int day, int h, int m) {
        return std::optional<DateTime>(DateTime::fromParts(2007, 12, day, h, m, 0));
    };
    // The start-up check ran before the alarm was handed over, so this one entry comes from
    // setWakeAlarm itself: it arms at once and does not wait for the next check.
    ASSERT_EQ(alarm.armed.size(), 1u);
    // The wake is one minute ahead of the run: 14:19 for a task at 14:20.
    EXPECT_EQ(alarm.armed.back(), minute(17, 14, 19));

    host.mnuTrayOpen_Click();
    frmTasks& list = *host.tasksWindow();
    // Each command has to move the alarm by itself, since no tick runs between them: skipping
    // today's run gives tomorrow's 14:19, taking the skip back gives today's again, and a pause
    // leaves nothing to wake for.
    list.mnuRow_Click(0, TaskChoice::Skip);
    EXPECT_EQ(alarm.armed.back(), minute(18, 14, 19));
    list.mnuRow_Click(0, TaskChoice::Unskip);
    EXPECT_EQ(alarm.armed.back(), minute(17, 14, 19));
    list.mnuRow_Click(0, TaskChoice::Pause);
    EXPECT_EQ(alarm.armed.back(), std::nullopt);
    list.mnuRow_Click(0, TaskChoice::Resume);
    EXPECT_EQ(alarm.armed.back(), minute(17, 14, 19));

    // The count is compared, not the last value, because arming the same moment a second time
    // would leave back() unchanged.
    const std::size_t before = alarm.armed.size();
    host.snooze(QStringLiteral("Будильник"));
    EXPECT_EQ(alarm.armed.size(), before) << "a snooze is not a wake";

    // The minute before has begun: at the firing; after it, the next day's.
    for (int m = 8; m <= 19; ++m) tickAt(14, m, 0, 1);
    EXPECT_EQ(alarm.armed.back(), minute(17, 14, 20));
    tickAt(14, 20, 0, 1);
    EXPECT_EQ(alarm.armed.back(), minute(18, 14, 19));

    // Before a sleep the moment goes out again and its answer is waited for.
    host.beforeSleep(1000);
    EXPECT_EQ(alarm.armed.back(), minute(18, 14, 19));
    EXPECT_EQ(alarm.waits, 1);
}

TEST_F(HostTest, LoadAddsTheIconWithTheWindowTheIconAndTheTooltip) {
    host.Form_Load();
    const auto calls = area.notifyCalls();
    // The first three requests are the icon, its version and the start-up check's balloon. Their
    // order matters: the version and the balloon refer to an icon that must already have been
    // added.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0].message, nid::NIM_ADD);
    EXPECT_EQ(calls[1].message, nid::NIM_SETVERSION);
    const NotifyIconRecord& r = calls[0].record;
    // The host's handle serves both as the window that gets the icon's messages and as the icon's
    // id.
    EXPECT_EQ(getInt32(r, nid::hWnd), host.handle());
    EXPECT_EQ(getInt32(r, nid::uID), host.handle());
    EXPECT_NE(getInt32(r, nid::hIcon), 0);
    EXPECT_EQ(getText(r, nid::szTip, nid::szTipLength), QStringLiteral("Velmora"));
    // The start-up check's balloon, with the product name as title.
    EXPECT_EQ(getText(calls[2].record, nid::szInfoTitle, nid::szInfoTitleLength),
              QStringLiteral("Velmora"));
    EXPECT_EQ(host.cTray()->ToolTipText(), QStringLiteral("Velmora"));
}

// A machine that only syncs: neither the start-up check nor the minute
// checks fire a task (no balloon, no program, no journal), and the tooltip
// says why; the same tasks fire on a machine that does not.
class SyncOnlyHostTest : public HostTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SyncOnlyHostTest, FiresNothingAndSaysSoInTheTooltip) {
    // Set before Form_Load, so that the start-up check is covered as well as the two ticks.
    syncOnly = GetParam();
    // One task was due at 14:00, before the program starts at 14:07:35, and is caught up by the
    // start-up check. The other comes due at 14:08 and starts a program. Both kinds of firing are
    // thus tried.
    db.exec(insertRow("1, 0, '17.12.2007', '14:00', 1, 0, 0, 'утро', ''") +
            insertRow("2, 2, '', '14:08', 1, 0, 0, 'a', 'prog'"));
    tasks.Load();
    JournalStore store(db.directory());
    Journal journal(store, boxes);
    host.setJournal(&journal);
    host.Form_Load();
    tickAt(14, 8, 0, 1);
    tickAt(14, 9, 0, 1);
    if (syncOnly) {
        EXPECT_TRUE(seen.empty());
        EXPECT_TRUE(starter.started.isEmpty());
        EXPECT_TRUE(store.last(10).empty());
        EXPECT_TRUE(host.cTray()->ToolTipText().contains(QStringLiteral("только синхронизация")));
    } else {
        // Three checks, at start-up, 14:08 and 14:09, each make the balloon call even when nothing
        // is due. Two of them fire a task, hence two journal entries.
        EXPECT_EQ(seen.size(), 3u);
        EXPECT_EQ(starter.started, QStringList{QStringLiteral("prog")});
        EXPECT_EQ(store.last(10).size(), 2u);
        EXPECT_EQ(host.cTray()->ToolTipText(), QStringLiteral("Velmora"));
    }
    EXPECT_TRUE(boxes.shown.empty());
}

// Runs the same tasks with the flag off and on. The "Fires" run shows that the silence of the
// other comes from the flag and not from tasks that were not due.
INSTANTIATE_TEST_SUITE_P(NoAlarms, SyncOnlyHostTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "SyncOnly" : "Fires"; });

// A snooze here is kept for the other machines that sync its tasks: seen
// to now, put off until the snooze ends; only the snoozed lines' task.
TEST_F(HostTest, ASnoozeIsKeptForTheMachinesThatSyncItsTask) {
    // Creates the table with no row in it; nothing else about syncing is set up here.
    db.exec(QStringLiteral("CREATE TABLE TBL_SYNC_ACCOUNT (SERVER_ TEXT)"));
    // Both tasks have the same time, so the text of the snoozed lines is all that tells them
    // apart.
    db.exec(insertRow("1, 2, '', '14:00', 1, 0, 0, 'Чай', ''") +
            insertRow("2, 2, '', '14:00', 1, 0, 0, 'Кофе', ''"));
    tasks.Load();
    host.Form_Load();
    const DateTime due = DateTime::fromParts(2007, 12, 17, 14, 30, 0);
    // The lines end in a line break, as a balloon's text does, and must still be matched to the
    // task named "Чай".
    host.journalSnooze(QStringLiteral("Чай\r\n"), due);
    const std::map<std::int16_t, Acknowledgement> acks = AckStore(tasks.store()).readAll();
    ASSERT_EQ(acks.size(), 1u);
    // The clock has not moved since the start, so "seen" reaches to 14:07:35, which covers the
    // 14:00 run; the snooze's end is stored separately.
    EXPECT_EQ(acks.at(1).upTo, clock.now());
    EXPECT_EQ(acks.at(1).snoozedUntil, due);
}

// Form_Load is not called here, so the title, the icon and the menu have to be in place once the
// host is constructed.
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
    // A single shot must be started again by each tick. That lets every delay be worked out afresh
    // from the clock, so lateness does not add up from one tick to the next.
    EXPECT_TRUE(host.tmrTimer->isSingleShot());
    EXPECT_EQ(host.tmrTimer->timerType(), Qt::PreciseTimer);
    // At 400 ms past the second, the next whole second is 600 ms away. The test clock stands
    // still, so the delay computed here and the one the host computed can be compared exactly.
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
    // Called for each request while the exit runs, so it catches the program's end being asked for
    // before the icon is gone.
    area.onNotify = [this](std::int32_t, const NotifyIconRecord&) {
        EXPECT_TRUE(programEnd.exitCodes.empty()) << "icon removed after the end";
    };
    // The program's end is only recorded here and the process goes on, which is why the windows
    // can still be looked at afterwards.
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

// The task list's calendar opens as the user left it, in a later start too
// (kept in the user's settings, here a folder of the test's).
TEST_F(HostTest, TheCalendarChoiceIsKeptBetweenStarts) {
    QTemporaryDir config;
    const QByteArray before = qgetenv("XDG_CONFIG_HOME");
    // Set before the first task window opens, so that the choice is neither read from nor written
    // to the real user's settings.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    // Builds a second host on the same tasks and services and drops it on return. It shares no
    // window with the first, so the choice can reach it only through the stored settings.
    const auto shownInANewStart = [this] {
        ScriptedHost later{tasks, services};
        later.mnuTrayOpen_Click();
        return later.tasksWindow()->calendarShown();
    };
    host.mnuTrayOpen_Click();
    frmTasks& list = *host.tasksWindow();
    EXPECT_FALSE(list.calendarShown());  // at first
    list.Toolbar_ButtonClick(list.button(QStringLiteral("btnCalendar")));
    EXPECT_TRUE(list.calendarShown());
    // The first window is still open at this point, so the choice has to be stored at the click
    // and not when the window closes.
    EXPECT_TRUE(shownInANewStart());
    list.Toolbar_ButtonClick(list.button(QStringLiteral("btnCalendar")));
    EXPECT_FALSE(shownInANewStart());
    qputenv("XDG_CONFIG_HOME", before);
}

// --quick-window's window: a phrase and Enter add the task, which the open
// task list shows at once; the window closes.
TEST_F(HostTest, TheQuickWindowAddsATaskTheListShows) {
    host.mnuTrayOpen_Click();
    host.openQuickWindow();
    frmQuickAdd* quick = host.quickWindow();
    ASSERT_NE(quick, nullptr);
    EXPECT_TRUE(quick->isVisible());
    EXPECT_EQ(quick->windowTitle(), QStringLiteral("Быстро добавить"));
    EXPECT_TRUE(quick->windowFlags() & Qt::WindowStaysOnTopHint);
    QLineEdit* line = quick->findChild<QLineEdit*>(QStringLiteral("txtQuick"));
    line->setText(QStringLiteral("через 20 минут проверить духовку"));
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_FALSE(quick->isVisible());
    ASSERT_EQ(tasks.Count(), 1);
    // The phrase's time part is taken out, and only what is left becomes the task's text.
    EXPECT_EQ(tasks.task(0)->TEXT_(), QStringLiteral("проверить духовку"));
    const QAbstractItemModel* rows =
        host.tasksWindow()->findChild<QTreeView*>(QStringLiteral("ListView"))->model();
    EXPECT_EQ(rows->rowCount(), 1);

    // Escape closes it; a phrase not understood stays, with its reason.
    host.openQuickWindow();
    // The pointer was taken at the first opening and is still used: the second opening brings back
    // the same window, with its line emptied.
    EXPECT_TRUE(line->text().isEmpty());
    line->setText(QStringLiteral("когда-нибудь"));
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_TRUE(quick->isVisible());
    EXPECT_EQ(tasks.Count(), 1);
    QTest::keyClick(line, Qt::Key_Escape);
    EXPECT_FALSE(quick->isVisible());
}

TEST_F(HostTest, OpenCreatesTheTaskWindowOnceAndBringsItBackNormal) {
    host.mnuTrayOpen_Click();
    frmTasks* w = host.tasksWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    // Hidden and minimized at once, so that opening has to undo both; merely showing the window
    // could leave it minimized.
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
    // Of these messages just 517 (the right button going up) and 1029 (the click on a balloon) may
    // open the menu. The neighbours 516 and 1026 guard against opening it too early or on a
    // related message.
    const Case cases[] = {{512, false}, {513, false}, {514, false},  {515, false}, {516, false},
                          {517, true},  {519, false}, {1026, false}, {1029, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        area.calls.clear();
        bool shown = false;
        // An open menu runs its own event loop and would block the test. This call, queued
        // beforehand, runs inside that loop, notes which popup is open and closes it.
        QTimer::singleShot(0, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                shown = popup == host.mnuTray;
                popup->close();
            }
        });
        area.mouseDown(host.handle(), 2, static_cast<float>(c.message) * 15.0f, 0.0f);
        // When no menu opens, nothing has run the queued call yet. It has to run now, because it
        // refers to this round's variable and would otherwise fire in a later round.
        if (!c.opens) QApplication::processEvents();
        EXPECT_EQ(shown, c.opens);
        std::vector<std::string> names;
        for (const auto& call : area.calls) names.push_back(call.name);
        // The window is brought to the front and a message is posted to it around showing the
        // menu, the usual Win32 way to have a tray menu close when the user clicks elsewhere.
        if (c.opens)
            EXPECT_EQ(names, (std::vector<std::string>{"SetForegroundWindow", "PostMessageA"}));
        else
            EXPECT_TRUE(names.empty());
    }
}

TEST_F(HostTest, FailuresOfACheckAreShownOneBoxEachAndTheProgramGoesOn) {
    host.Form_Load();
    // These errors are returned, not thrown: the check went through to its end and collected them,
    // so each gets its own box, in order.
    host.script = [] { return std::vector<AppError>{notFound("a"), notFound("b")}; };
    tickAt(14, 8, 0, 1);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("53\r\nФайл не найден: a"));
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Error"));
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Critical);
    EXPECT_EQ(boxes.shown[1].text, QStringLiteral("53\r\nФайл не найден: b"));
    EXPECT_TRUE(programEnd.exitCodes.empty());
}

// The journal is written once after each check that fired something; one
// that cannot be written costs the checks nothing and is reported once.
TEST_F(HostTest, ChecksJournalTheirFiringsAndALockedJournalStopsNothing) {
    // Three tasks a minute apart: the first two fire while the database is locked, the third after
    // the lock is gone. Only the first starts a program.
    db.exec(insertRow("1, 2, '', '14:09', 1, 0, 0, 'a', 'prog'") +
            insertRow("2, 2, '', '14:10', 1, 0, 0, 'b', ''") +
            insertRow("3, 2, '', '14:11', 1, 0, 0, 'c', ''"));
    tasks.Load();
    JournalStore store(db.directory());
    Journal journal(store, boxes);
    host.setJournal(&journal);
    std::vector<QString> balloons;
    // Replaces the fixture's recorder and keeps empty texts too. Start-up and 14:08 therefore take
    // the first two places, and the balloons of 14:09 and 14:10 are at 2 and 3.
    area.onNotify = [&](std::int32_t message, const NotifyIconRecord& r) {
        if (message == nid::NIM_MODIFY && getInt32(r, nid::uFlags) == nid::NIF_INFO)
            balloons.push_back(host.check().balloonText());
    };

    // Nothing fires at start-up nor in a quiet minute: the file stays as it was.
    const QByteArray before = fileBytes(db.path());
    host.Form_Load();
    tickAt(14, 8, 0, 1);
    // Comparing the whole file shows that a check which fires nothing does not write to the
    // database at all.
    EXPECT_EQ(fileBytes(db.path()), before);
    {
        LockHolder lock(db.path());
        ASSERT_TRUE(lock.locked());
        tickAt(14, 9, 0, 1);
        tickAt(14, 10, 0, 1);
    }
    ASSERT_EQ(balloons.size(), 4u);
    EXPECT_EQ(balloons[2], QStringLiteral("a\r\nСтарт: prog\r\n"));
    EXPECT_EQ(balloons[3], QStringLiteral("b\r\n"));
    EXPECT_EQ(starter.started, QStringList{QStringLiteral("prog")});
    // Two writes failed but one box was shown; the balloons and the started program were not held
    // up by either.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("журнал запусков")));

    tickAt(14, 11, 0, 1);
    const std::vector<JournalEntry> got = store.last(10);
    // The entries that could not be written were kept and went in with the one of 14:11. They come
    // back oldest first, and the first still has 14:09 as its moment, not the time it was finally
    // written.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].lines, QStringLiteral("a"));
    EXPECT_EQ(got[0].result, ProgramResult::Started);
    EXPECT_EQ(got[0].moment, DateTime::fromParts(2007, 12, 17, 14, 9, 0));
    EXPECT_EQ(got[1].lines, QStringLiteral("b"));
    EXPECT_EQ(got[2].lines, QStringLiteral("c"));
    EXPECT_EQ(boxes.shown.size(), 1u);
}

// The task list's fourth button opens the journal window, whose snooze hands
// the entry's lines to what the program set.
TEST_F(HostTest, TheJournalButtonOpensTheJournalWindow) {
    JournalStore store(db.directory());
    Journal journal(store, boxes);
    JournalEntry e;
    e.moment = DateTime::fromParts(2007, 12, 17, 14, 0, 0);
    e.taskId = 4;
    e.lines = QStringLiteral("Чай");
    store.write({e});
    host.setJournal(&journal);
    QStringList snoozed;
    // Takes the place of the host's own snooze, so only the handing over of the lines is tested.
    // The empty result stands for no moment.
    host.journalSnooze = [&](const QString& lines, std::optional<DateTime>) {
        snoozed << lines;
        return std::optional<DateTime>();
    };
    host.mnuTrayOpen_Click();
    ASSERT_NE(host.tasksWindow(), nullptr);
    host.tasksWindow()->Toolbar_ButtonClick(
        host.tasksWindow()->button(QStringLiteral("btnJournal")));
    frmJournal* w = host.journalWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Журнал"));
    ASSERT_EQ(w->entries().size(), 1u);
    // No entry is selected by the test beforehand; the window's single entry is the one that is
    // snoozed.
    w->cmdSnooze_Click();
    EXPECT_EQ(snoozed, QStringList{QStringLiteral("Чай")});
    EXPECT_TRUE(boxes.shown.empty());
}

// An open journal window shows each check's firings as they are written,
// the entry chosen in it staying chosen.
TEST_F(HostTest, AnOpenJournalWindowShowsNewEntriesAsTheyAreWritten) {
    // A repeating task that starts at 14:09 and fires each minute, so every tick below adds one
    // entry.
    db.exec(insertRow("1, 2, '', '14:09', 0, 1, 0, 'Каждую минуту', ''"));
    tasks.Load();
    JournalStore store(db.directory());
    Journal journal(store, boxes);
    host.setJournal(&journal);
    host.Form_Load();
    tickAt(14, 9, 0, 1);
    host.openJournal();
    frmJournal* w = host.journalWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->entries().size(), 1u);
    tickAt(14, 10, 0, 1);
    tickAt(14, 11, 0, 1);
    ASSERT_EQ(w->entries().size(), 3u);
    // The window lists the newest entry first, the reverse of the order in which the store's
    // last() returns them.
    EXPECT_EQ(w->entries()[0].moment, DateTime::fromParts(2007, 12, 17, 14, 11, 0));
    // Chooses the middle one of three, the entry of 14:10. The entry of 14:12 goes in above it, so
    // the same entry must then be at row 2; staying at row 1 would mean that the choice had
    // slipped to 14:11.
    w->ListView()->setCurrentItem(w->ListView()->topLevelItem(1));
    tickAt(14, 12, 0, 1);
    ASSERT_EQ(w->entries().size(), 4u);
    EXPECT_EQ(w->ListView()->currentIndex().row(), 2);
    EXPECT_TRUE(boxes.shown.empty());
}

// A periodic task whose program is missing fails every minute while its first
// box stays open for three minutes: when it closes, one box says how often.
TEST_F(HostTest, FailuresWhileABoxIsOpenAreListedOnceWhenItCloses) {
    host.Form_Load();
    host.script = [] { return std::vector<AppError>{notFound("/bin/x")}; };
    // Ticks go on while the box of 14:08 is open, as timer events do under a modal box. The three
    // checks run and fail, but instead of opening boxes on top of it their failures are collected
    // and counted by text.
    boxes.whileOpen = [this] {
        for (int m = 9; m <= 11; ++m) tickAt(14, m, 0, 1);
    };
    ::testing::internal::CaptureStderr();
    tickAt(14, 8, 0, 1);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(host.checks, 5);  // start-up, 14:08 and three while the box was open
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("53\r\nФайл не найден: /bin/x"));
    EXPECT_EQ(boxes.shown[1].text,
              QStringLiteral("Пока было открыто сообщение об ошибке, случилось ещё:\r\n"
                             "53 Файл не найден: /bin/x — 3 раза"));
    EXPECT_EQ(boxes.shown[1].title, QStringLiteral("Error"));
    // The failure is also written to the standard error stream, not just shown.
    EXPECT_NE(log.find("Файл не найден: /bin/x"), std::string::npos) << log;
    // Then nothing until the next failure, which has its own box.
    host.script = nullptr;
    // With the script gone the real check runs, finds no task and fails nothing, so no box may
    // follow from what was collected earlier.
    tickAt(14, 12, 0, 1);
    EXPECT_EQ(boxes.shown.size(), 2u);
    host.script = [] { return std::vector<AppError>{notFound("/bin/x")}; };
    tickAt(14, 13, 0, 1);
    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_EQ(boxes.shown[2].text, QStringLiteral("53\r\nФайл не найден: /bin/x"));
}

// Any exception at the tick, the tray's mouse-down or a tray menu command is
// shown and the program goes on: the next minute is checked.
TEST_F(HostTest, ExceptionsAtTheTickAndTheTrayAreShownAndTheProgramGoesOn) {
    host.Form_Load();
    // The three places where an exception may enter from outside the check's own error list; each
    // needs its own catch in the host.
    enum class At { Tick, MouseDown, MenuCommand };
    struct Case {
        const char* name;
        At at;
        std::function<void()> raise;
        const char* box;
    };
    const Case cases[] = {
        {"out of memory at the tick", At::Tick, [] { throw std::bad_alloc(); },
         "7\r\nНедостаточно памяти"},
        {"another exception at the tick", At::Tick, [] { throw std::out_of_range("at"); },
         "51\r\nВнутренняя ошибка (at)"},
        {"out of memory at the mouse-down", At::MouseDown, [] { throw std::bad_alloc(); },
         "7\r\nНедостаточно памяти"},
        {"another exception at the mouse-down", At::MouseDown,
         [] { throw std::runtime_error("menu"); }, "51\r\nВнутренняя ошибка (menu)"},
        {"out of memory in the information box", At::MenuCommand, [] { throw std::bad_alloc(); },
         "7\r\nНедостаточно памяти"},
    };
    // The gate checks a minute once, so each tick needs a new one. The two tick cases use two
    // minutes each and the other three one, which takes the test from 14:08 to 14:14.
    int minute = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.shown.clear();
        if (c.at == At::Tick) {
            host.script = [&c]() -> std::vector<AppError> {
                c.raise();
                return {};
            };
            tickAt(14, minute++, 0, 1);
        } else if (c.at == At::MouseDown) {
            host.popup = c.raise;
            area.mouseDown(host.handle(), 2, 517.0f * 15.0f, 0.0f);  // right button up
        } else {
            // Throws from inside the information box. That box has been recorded by then, so the
            // error box comes second and the first is removed before the common checks.
            boxes.whileOpen = c.raise;
            host.mnuTrayInfo->trigger();
            ASSERT_FALSE(boxes.shown.empty());
            boxes.shown.erase(boxes.shown.begin());  // the information box itself
        }
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, QString::fromUtf8(c.box));
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Error"));
        host.script = nullptr;
        host.popup = nullptr;
        const int checks = host.checks;
        // One more minute, checked without a box, shows that the exception left no state behind
        // that blocks later checks.
        tickAt(14, minute++, 0, 1);
        EXPECT_EQ(host.checks, checks + 1);
        EXPECT_EQ(boxes.shown.size(), 1u);
    }
    EXPECT_TRUE(programEnd.exitCodes.empty());
}

// Here the check throws instead of returning its errors. After start-up that costs one box and the
// rest of that check; the same throw during the start-up check ends the program.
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
    // The tick inside finds a check running and must return without starting another. It must not
    // mark 14:09 as checked either, or that minute's tasks would be lost.
    host.script = [&] {
        ++depth;
        EXPECT_EQ(depth, 1);
        // A tick that got in during the check.
        tickAt(14, 9, 0, 1);
        --depth;
        return std::vector<AppError>{};
    };
    tickAt(14, 8, 0, 1);
    // Start-up and 14:08; the tick inside added none.
    EXPECT_EQ(host.checks, 2);
    // The minute the overlapping tick saw is checked by the next tick.
    host.script = nullptr;
    tickAt(14, 9, 1, 1);
    EXPECT_EQ(host.checks, 3);
    EXPECT_EQ(host.check().checkTime(), DateTime::fromTime(14, 9, 0));
}

TEST_F(HostTest, AFailedProgramStartInTheStartupCheckIsShownAndTheProgramGoesOn) {
    host.script = [] { return std::vector<AppError>{notFound("x")}; };
    bool startupFlagDuringBox = true;
    // Read while the box is open: the flag has to be cleared before the box appears, since ticks
    // can arrive meanwhile and their checks are ordinary ones. The starting value true makes the
    // test fail if no box opens.
    boxes.whileOpen = [&] { startupFlagDuringBox = host.check().isStartup(); };
    host.Form_Load();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("53\r\nФайл не найден: x"));
    EXPECT_FALSE(startupFlagDuringBox);
    EXPECT_TRUE(programEnd.exitCodes.empty());
    // The scripted check makes no balloon call, so the icon's version is the last request, and no
    // removal has followed it.
    EXPECT_EQ(requests().back(), nid::NIM_SETVERSION);  // the icon stays
}

TEST_F(HostTest, AnErrorInTheStartupCheckShowsTheBoxAndEndsTheProgram) {
    host.script = []() -> std::vector<AppError> {
        throw AppError(6, QStringLiteral("Переполнение"));
    };
    int checksDuringBox = -1;
    boxes.whileOpen = [&] {
        // Cleared so that a check let through by mistake would run normally and be counted, rather
        // than throw again.
        host.script = nullptr;
        tickAt(14, 8, 0, 1);
        checksDuringBox = host.checks;
    };
    host.Form_Load();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("6\r\nПереполнение"));
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Error"));
    EXPECT_EQ(checksDuringBox, 1);  // no check while the box is open
    // The failed start ends with 1, whereas Exit in the menu ends with 0.
    EXPECT_EQ(programEnd.exitCodes, std::vector<int>{1});
    EXPECT_EQ(requests().back(), nid::NIM_DELETE);
    EXPECT_FALSE(host.check().isStartup());
}

// The clock jumps as the host meets them, with the settable clock ticking
// once a second: asleep, the clock changes of spring and autumn, the clock
// set back. A once-only task fires once; periodic tasks stay on their grid.
TEST(HostClockTest, WhatFiresAcrossClockJumps) {
    // Newest first in the collection, as listed.
    const QString rows = QStringLiteral(
        "INSERT INTO TBL_TASKS (ID, TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) VALUES "
        "(5, 2, '', '14:00', 1, 0, 0, 'Совещание', ''), "
        "(4, 2, '', '02:30', 1, 0, 0, 'Ночь', ''), "
        "(3, 2, '', '00:00', 0, 15, 0, 'Каждые 15', ''), "
        "(2, 2, '', '14:02', 1, 0, 0, ' хокку', '/bin/true'), "
        "(1, 2, '', '14:05', 1, 0, 0, 'В 14:05', '');");
    struct Run {  // a tick every second from the first moment to the last
        DateTime from;
        DateTime to;
    };
    const auto on = [](int y, int mo, int d, int h, int m, int s) {
        return DateTime::fromParts(y, mo, d, h, m, s);
    };
    struct Case {
        const char* what;
        std::vector<Run> runs;              // the program starts at the first moment
        std::vector<std::string> balloons;  // every one with a text: its check time and lines
    };
    // A start after 02:30 catches up that night's "Ночь", and the two starts before it do not.
    // Thirty hours asleep, until 19:51 on the 18th, reach back to 19:51 on the 17th, so each daily
    // task appears once and the 14:00 of the 17th is left out. Lines follow the list's order, not
    // the time. Going back five minutes, or an hour in autumn, keeps the gate where it was; four
    // hours back starts it anew, and 10:15 fires although 14:00 was already checked.
    const Case cases[] = {
        {"asleep from 13:55 to 14:05: the 14:00 task with the 14:05 one, the hokku silent",
         {{on(2007, 12, 17, 13, 54, 30), on(2007, 12, 17, 13, 55, 10)},
          {on(2007, 12, 17, 14, 5, 0), on(2007, 12, 17, 14, 16, 0)}},
         {"13:54:30 Ночь", "14:05:00 Совещание|В 14:05", "14:15:00 Каждые 15"}},
        {"asleep for 30 hours: only the last 24 hours caught up",
         {{on(2007, 12, 17, 13, 50, 30), on(2007, 12, 17, 13, 51, 0)},
          {on(2007, 12, 18, 19, 51, 0), on(2007, 12, 18, 19, 52, 0)}},
         {"13:50:30 Ночь", "19:51:00 Совещание|Ночь|В 14:05"}},
        {"spring: the 02:30 task at 03:00, the skipped grid minutes not caught up",
         {{on(2026, 3, 29, 1, 58, 30), on(2026, 3, 29, 1, 59, 59)},
          {on(2026, 3, 29, 3, 0, 0), on(2026, 3, 29, 3, 16, 0)}},
         {"03:00:00 Ночь|Каждые 15", "03:15:00 Каждые 15"}},
        {"autumn: the repeated hour checked once",
         {{on(2026, 10, 25, 2, 28, 30), on(2026, 10, 25, 2, 59, 59)},
          {on(2026, 10, 25, 2, 0, 0), on(2026, 10, 25, 3, 16, 0)}},
         {"02:30:00 Ночь|Каждые 15", "02:45:00 Каждые 15", "03:00:00 Каждые 15",
          "03:15:00 Каждые 15"}},
        {"set back 5 minutes: no minute fires twice",
         {{on(2007, 12, 17, 13, 58, 30), on(2007, 12, 17, 14, 0, 20)},
          {on(2007, 12, 17, 13, 55, 20), on(2007, 12, 17, 14, 1, 30)}},
         {"13:58:30 Ночь", "14:00:00 Совещание|Каждые 15"}},
        {"set back 4 hours: a new start, minutes fire as they come",
         {{on(2007, 12, 17, 13, 59, 30), on(2007, 12, 17, 14, 1, 0)},
          {on(2007, 12, 17, 10, 1, 0), on(2007, 12, 17, 10, 31, 0)}},
         {"13:59:30 Ночь", "14:00:00 Совещание|Каждые 15", "10:15:00 Каждые 15",
          "10:30:00 Каждые 15"}},
    };
    // Everything is built anew for each case, since the gate and the tasks remember what has
    // already run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDatabase db;
        db.exec(rows);
        ManualClock clock{c.runs.front().from};
        ScriptedMessageBoxes boxes;
        RecordingNotificationArea area;
        RecordingProgramStarter starter;
        ScriptedRandom random;
        RecordingProgramEnd programEnd;
        const HostServices services{
            clock, boxes, area, starter, random, programEnd, [] { return 15.0f; }};
        clsTasks tasks(db.directory(), clock, boxes);
        tasks.Load();
        frmTimer host(tasks, services);
        std::vector<std::string> balloons;
        area.onNotify = [&](std::int32_t message, const NotifyIconRecord& r) {
            const QString& text = host.check().balloonText();
            // Each check makes the balloon call; those with no text fired nothing and would only
            // clutter the expected list.
            if (message != nid::NIM_MODIFY || getInt32(r, nid::uFlags) != nid::NIF_INFO ||
                text.isEmpty())
                return;
            const DateTime t = host.check().checkTime();
            balloons.push_back(
                QString::asprintf("%02d:%02d:%02d ", t.hour(), t.minute(), t.second())
                    .toStdString() +
                text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)
                    .join(QLatin1Char('|'))
                    .toStdString());
        };
        host.Form_Load();
        for (const Run& run : c.runs) {
            // Ticks come 300 ms after each second, as a slightly late timer would. The end is not
            // ticked: a run from 13:54:30 to 13:55:10 has 40 ticks, the last at 13:55:09.3.
            // Between two runs the clock simply jumps.
            for (std::int64_t ms = run.from.seconds() * 1000 + 300; ms <= run.to.seconds() * 1000;
                 ms += 1000) {
                clock.setMsecs(ms);
                host.tmrTimer_Timer();
            }
        }
        EXPECT_EQ(balloons, c.balloons);
        // The 14:02 task is the one with a program. No run ticks through 14:02 itself, and where
        // that minute was slept over its program must not be started late.
        EXPECT_TRUE(starter.started.isEmpty());
        EXPECT_TRUE(boxes.shown.empty());
    }
}

TEST_F(HostTest, OutOfMemoryInTheStartupCheckShowsTheBoxAndEndsTheProgram) {
    // Not an AppError, yet it must end the same way: shown with number 7, the icon removed and the
    // exit code 1.
    host.script = []() -> std::vector<AppError> { throw std::bad_alloc(); };
    host.Form_Load();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("7\r\nНедостаточно памяти"));
    EXPECT_EQ(programEnd.exitCodes, std::vector<int>{1});
    EXPECT_EQ(requests().back(), nid::NIM_DELETE);
}

}  // namespace
}  // namespace velmora
