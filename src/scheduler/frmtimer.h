// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/apperror.h"
#include "scheduler/hostservices.h"
#include "scheduler/minutegate.h"
#include "scheduler/snoozequeue.h"
#include "scheduler/taskcheck.h"
#include "scheduler/tasksource.h"
#include "scheduler/wakeplanner.h"
#include "tasks/untildone.h"
#include "tray/popupmenuhost.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCloseEvent;
class QMenu;
class QTimer;

namespace velmora {

class Journal;
class TrayIconAndBalloon;
class WakeAlarm;
class clsTasks;
class frmJournal;
class frmQuickAdd;
class frmTasks;

// The hidden host window: never shown, it owns the timer whose ticks start
// the minute check, the tray icon, the tray menu with its commands and the
// state of the current check. Everything that happens without the user's
// asking starts here.
//
// Failures of a check (programs that could not be started) are shown in the
// error box after the check, one box at a time: a failure while a box is open
// is listed, with how often it happened, in one box when that box closes
// (showErrorBox). The timer keeps ticking while a box is open; two checks
// never overlap. The tick, the tray's mouse-down, the tray menu's commands
// and the start-up catch every std::exception (7 for out of memory): the
// first three show it and go on, the start-up shows it and ends the program.
class frmTimer : public QWidget, public PopupMenuHost {
  public:
    static constexpr int TimerInterval = 1000;

    frmTimer(clsTasks& tasks, const HostServices& services, QWidget* parent = nullptr);
    ~frmTimer() override;

    // Tray set-up, then the start-up check (once the desktop's quiet is
    // known, HostServices::whenQuietKnown; the minute checks wait for it).
    // Any error on the way ends the program after the error box.
    void Form_Load();
    void tmrTimer_Timer();
    void mnuTrayOpen_Click();
    void mnuTrayInfo_Click();
    void mnuTrayClose_Click();
    // Removes the tray icon; Cancel is left as it is.
    void Form_QueryUnload(std::int16_t& Cancel, std::int16_t UnloadMode);
    void Form_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void cTray_OnIcon(std::int16_t& MouseButton);
    // Puts a balloon's lines off for SnoozeQueue::SnoozeMinutes: the
    // desktop's snooze action of a balloon comes here, and so may any other
    // command that snoozes. A failure goes to the error box.
    // Returns the minute they come back; nothing when nothing was kept or
    // the snooze failed.
    // due: when the lines come back (SnoozeQueue's ten minutes without one).
    std::optional<DateTime> snooze(const QString& lines,
                                   std::optional<DateTime> due = std::nullopt);

    // Whether the desktop asks for quiet now (the desktop's «Не беспокоить»,
    // QuietWatch); unset, it never does.
    void setQuiet(std::function<bool()> quiet);
    // The desktop stopped (or began) asking for quiet: at its end the held
    // reminders that come back until marked done repeat from now, and one
    // balloon «Пока было включено «Не беспокоить»: N напоминаний» names the
    // first ones shown without a banner meanwhile, when there were any.
    void quietChanged(bool quiet);
    // The lines shown without a banner since the quiet began, each once.
    const std::vector<QString>& heldBack() const { return heldBack_; }
    // The balloon that tells what was held back while quiet.
    static QString quietSummary(const std::vector<QString>& heldBack);

    // Marks done the reminders of a balloon that come back until then (all
    // of them with a null text), notes each in the journal («Отмечено в …»)
    // and returns them; a failure goes to the error box.
    std::vector<MarkedDone> markDone(const QString& lines, DoneRoad road);
    // The reminders that come back until marked done: other parts of the
    // program mark them done and listen there (UntilDone::listen).
    UntilDone& untilDone() { return untilDone_; }

    void PopupMenu(QMenu& menu, const QVariant& flags, const QVariant& x, const QVariant& y,
                   const QVariant& defaultMenu) override;

    // The start of the first minute whose check is still to come, as the
    // minute gate will run it (firstMinuteToCheck): where the next runs the
    // user is shown count from.
    DateTime firstMinuteToCheck() const;
    // The journal each check's firings go to, after the check; none, no
    // journal is written and its window stays closed.
    void setJournal(Journal* journal) { journal_ = journal; }
    // Notes entries that come from outside the checks (the calendar sync's)
    // in the journal, and refreshes an open journal window.
    void noteInJournal(const std::vector<JournalEntry>& entries);
    // Opens the journal window (the task list's journal button).
    void openJournal();
    // Opens the small window «Быстро добавить» (velmora --quick-window); what
    // it adds shows in an open task list at once.
    void openQuickWindow();
    frmQuickAdd* quickWindow() const { return quickWindow_.get(); }
    // What the journal window's «Отложить на 10 минут» does with the lines
    // of an entry: snooze, as the desktop's action does; unset, the button
    // stays disabled.
    std::function<std::optional<DateTime>(const QString& lines, std::optional<DateTime> due)>
        journalSnooze;

    // Runs after the user changed the tasks in a window of the program (the
    // list, the editor, the quick window), for the calendar sync.
    std::function<void()> tasksEdited;
    // Opens the sync window over the task list (its «Синхронизация…»
    // button); unset, the button does nothing.
    std::function<void(QWidget* over)> openSyncWindow;

    // The computer's wake alarm, kept on the tasks that wake it
    // (WakePlanner); none, nothing is armed. Arms it at once.
    void setWakeAlarm(WakeAlarm* alarm);
    WakeAlarm* wakeAlarm() const { return wakeAlarm_; }
    // Moves the wake alarm after a change of the tasks (an edit, a removal,
    // a pause, a skip); each check moves it by itself.
    void wakeChanged();
    // Before a sleep: arms the alarm again (starting a helper that died)
    // and waits at most waitMs for its answer.
    void beforeSleep(int waitMs);
    // After a sleep: the check of the minutes slept through, at once.
    void afterSleep();
    const WakePlanner* wakePlanner() const { return wake_.get(); }

    // The window's handle with the notification area.
    std::int32_t handle() const { return hwnd_; }
    TaskCheck& check() { return check_; }
    TrayIconAndBalloon* cTray() const { return cTray_.get(); }
    frmTasks* tasksWindow() const { return tasksWindow_.get(); }
    frmJournal* journalWindow() const { return journalWindow_.get(); }

    QTimer* tmrTimer = nullptr;
    QMenu* mnuTray = nullptr;
    QAction* mnuTrayOpen = nullptr;
    QAction* mnuTraySep2 = nullptr;
    QAction* mnuTrayInfo = nullptr;
    QAction* mnuTraySep1 = nullptr;
    QAction* mnuTrayClose = nullptr;

  protected:
    // Runs the check the gate asked for and returns its failures. An
    // AppError out of it is an error of the check as a whole.
    virtual std::vector<AppError> runCheck(const MinuteCheck& plan);
    void closeEvent(QCloseEvent* event) override;

  private:
    void armTimer();
    void reportError(const AppError& error);
    template <typename F>
    void reportingFailures(F&& handler);
    void startupFailed(const AppError& error);
    void startupCheck();
    std::vector<AppError> checkOnce(const MinuteCheck& plan);
    // This machine only syncs (HostServices::noAlarms): no check fires.
    bool firesNothing() const;
    QString toolTip() const;
    // A minute the clock shows again after it went back: the snoozed
    // reminders due by it come back, no task is checked.
    std::vector<AppError> snoozedOnce(DateTime minute);
    // Keeps what the last check showed without a banner for the summary.
    void keepHeldBack();
    // Notes each reminder marked done in the journal («Отмечено в …»).
    void noteDone(const std::vector<MarkedDone>& done);
    // Writes the check's journal entries and refreshes an open journal window.
    void writeJournal();

    clsTasks& tasks_;
    HostServices services_;
    CollectionSource source_;
    TaskCheck check_;
    SnoozeQueue snoozed_;
    UntilDone untilDone_;
    std::vector<QString> heldBack_;
    MinuteGate gate_;
    std::unique_ptr<TrayIconAndBalloon> cTray_;
    std::unique_ptr<frmTasks> tasksWindow_;
    std::unique_ptr<frmJournal> journalWindow_;
    std::unique_ptr<frmQuickAdd> quickWindow_;
    Journal* journal_ = nullptr;
    WakeAlarm* wakeAlarm_ = nullptr;
    std::unique_ptr<WakePlanner> wake_;
    std::int32_t hwnd_ = 0;
    bool checking_ = false;
    bool ending_ = false;
    // The start-up check waits for the desktop's quiet to be known.
    bool startupPending_ = false;
    // The tray's tooltip says that this machine fires nothing.
    bool silentShown_ = false;
};

}  // namespace velmora
