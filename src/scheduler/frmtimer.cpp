// SPDX-License-Identifier: GPL-3.0-or-later
#include "scheduler/frmtimer.h"

#include "tasks/ackstore.h"
#include "tasks/snoozechoice.h"

#include "platform/clock.h"
#include "platform/linebreaks.h"
#include "platform/messageboxes.h"
#include "platform/notify/notificationarea.h"
#include "platform/numbers.h"
#include "platform/programend.h"
#include "platform/qt/popups.h"
#include "platform/twips.h"
#include "platform/version.h"
#include "platform/wakealarm.h"
#include "tasks/journal.h"
#include "tasks/nextrun.h"
#include "tray/trayiconandballoon.h"
#include "ui/frmjournal.h"
#include "ui/frmquickadd.h"
#include "ui/frmtasks.h"
#include "ui/pictures.h"
#include "words/wording.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QStringBuilder>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <utility>

namespace velmora {

namespace {

// Commands that only arrange windows ignore their errors statement by statement.
template <typename F>
void ignoringErrors(F&& f) {
    // Swallows whatever f throws, including types not derived from std::exception, so that one
    // failed step does not keep the caller from its next one.
    try {
        f();
    } catch (...) {
    }
}

}  // namespace

frmTimer::frmTimer(clsTasks& tasks, const HostServices& services, QWidget* parent)
    : QWidget(parent),
      tasks_(tasks),
      services_(services),
      source_(tasks),
      check_(source_, services.clock, services.starter, services.random),
      snoozed_(tasks.store(), services.clock),
      untilDone_(tasks.store()) {
    setObjectName(QStringLiteral("frmTimer"));
    setWindowTitle(QStringLiteral("frmTimer"));
    setWindowIcon(programIcon());

    mnuTray = new QMenu(QStringLiteral("[Tray]"), this);
    mnuTray->setObjectName(QStringLiteral("mnuTray"));
    mnuTrayOpen = mnuTray->addAction(QStringLiteral("Открыть"));
    mnuTrayOpen->setObjectName(QStringLiteral("mnuTrayOpen"));
    mnuTraySep2 = mnuTray->addSeparator();
    mnuTraySep2->setObjectName(QStringLiteral("mnuTraySep2"));
    mnuTrayInfo = mnuTray->addAction(QStringLiteral("Информация"));
    mnuTrayInfo->setObjectName(QStringLiteral("mnuTrayInfo"));
    mnuTraySep1 = mnuTray->addSeparator();
    mnuTraySep1->setObjectName(QStringLiteral("mnuTraySep1"));
    mnuTrayClose = mnuTray->addAction(QStringLiteral("Выход"));
    mnuTrayClose->setObjectName(QStringLiteral("mnuTrayClose"));
    connect(mnuTrayOpen, &QAction::triggered, this,
            [this] { reportingFailures([this] { mnuTrayOpen_Click(); }); });
    connect(mnuTrayInfo, &QAction::triggered, this,
            [this] { reportingFailures([this] { mnuTrayInfo_Click(); }); });
    connect(mnuTrayClose, &QAction::triggered, this,
            [this] { reportingFailures([this] { mnuTrayClose_Click(); }); });

    hwnd_ = services_.area.registerWindow(
        [this](std::int16_t button, std::int16_t shift, float x, float y) {
            reportingFailures([&] { Form_MouseDown(button, shift, x, y); });
        });
    // Trays that draw the icon's menu themselves show mnuTray's own items.
    services_.area.exportMenu(hwnd_, mnuTray);

    check_.displayBalloon = [this](const QString& title, const QString& text, std::int32_t flags) {
        if (cTray_) cTray_->DisplayBalloon(title, text, flags);
    };
    check_.takeSnoozed = [this](DateTime moment) { return snoozed_.takeDue(moment); };
    check_.untilDone = &untilDone_;
    check_.acknowledgedUpTo = [this](std::int16_t taskId) {
        return AckStore(tasks_.store()).upTo(taskId);
    };
    check_.quiet = services_.quiet;
    journalSnooze = [this](const QString& lines, std::optional<DateTime> due) {
        return snooze(lines, due);
    };
    services_.area.snoozeTo(hwnd_, [this](const QString& lines, int minutes) {
        reportingFailures([&] { snooze(lines, snoozeDueIn(services_.clock.now(), minutes)); });
    });
    services_.area.doneTo(hwnd_, [this](const QString& lines, bool window) {
        reportingFailures(
            [&] { markDone(lines, window ? DoneRoad::BalloonWindow : DoneRoad::Notification); });
    });
    // The summary of what was held back while quiet opens the journal.
    services_.area.journalTo(hwnd_, [this] { reportingFailures([this] { openJournal(); }); });

    // A single-shot timer re-armed at every tick to the clock's next whole
    // second, so that a check starts right at the start of its minute.
    tmrTimer = new QTimer(this);
    tmrTimer->setObjectName(QStringLiteral("tmrTimer"));
    tmrTimer->setTimerType(Qt::PreciseTimer);
    tmrTimer->setSingleShot(true);
    tmrTimer->setInterval(TimerInterval);
    connect(tmrTimer, &QTimer::timeout, this,
            [this] { reportingFailures([this] { tmrTimer_Timer(); }); });
    armTimer();
}

frmTimer::~frmTimer() {
    services_.area.snoozeTo(hwnd_, {});
    services_.area.doneTo(hwnd_, {});
    services_.area.journalTo(hwnd_, {});
    services_.area.exportMenu(hwnd_, nullptr);
    services_.area.unregisterWindow(hwnd_);
}

void frmTimer::armTimer() {
    // Once the program is ending nothing may start the timer again, not even a tick handled while
    // the error box is open.
    if (ending_) return;
    tmrTimer->start(MinuteGate::nextTickDelay(services_.clock.nowMsecs()));
}

void frmTimer::Form_Load() {
    try {
        cTray_ = std::make_unique<TrayIconAndBalloon>(services_.area, services_.twipsPerPixelX);
        cTray_->OnIcon = [this](std::int16_t& MouseButton) { cTray_OnIcon(MouseButton); };
        cTray_->hwnd(hwnd_);
        cTray_->Icon(services_.area.registerIcon(windowIcon()));
        cTray_->ToolTipText(toolTip());
        cTray_->Add();

        armTimer();
    } catch (const std::exception& e) {
        startupFailed(AppError::fromException(e));
        return;
    }
    if (!services_.whenQuietKnown) {
        startupCheck();
        return;
    }
    // A reminder caught up at start while the desktop is quiet is held back
    // like any other: the check waits (briefly, never blocking) for the
    // desktop's first answers.
    startupPending_ = true;
    services_.whenQuietKnown([self = QPointer<frmTimer>(this)] {
        if (self && self->startupPending_) self->startupCheck();
    });
}

void frmTimer::startupCheck() {
    startupPending_ = false;
    if (ending_) return;
    std::vector<AppError> failures;
    try {
        failures = checkOnce(gate_.startupCheck(services_.clock.nowMsecs()));
    } catch (const std::exception& e) {
        startupFailed(AppError::fromException(e));
        return;
    }
    // A program that could not be started is reported and the program goes
    // on; the start-up check is over, so ticks during these boxes are regular.
    for (const AppError& f : failures) reportError(f);
}

void frmTimer::startupFailed(const AppError& error) {
    // Set before the box opens, because ticks can arrive while it is shown, and they must neither
    // re-arm the timer nor start a check.
    ending_ = true;
    tmrTimer->stop();
    showErrorBox(services_.boxes, error);
    // Leave no icon behind.
    if (cTray_) cTray_->Delete();
    // A failed start ends with 1, the menu's exit command with 0.
    services_.programEnd.endProgram(1);
}

void frmTimer::tmrTimer_Timer() {
    armTimer();
    if (ending_ || checking_ || startupPending_) return;

    const std::int64_t now = services_.clock.nowMsecs();
    const std::optional<MinuteCheck> plan = gate_.tick(now);
    std::optional<DateTime> repeated;
    if (!plan) repeated = gate_.repeatedMinute(now);
    if (!plan && !repeated) return;
    std::vector<AppError> failures;
    try {
        failures = plan ? checkOnce(*plan) : snoozedOnce(*repeated);
    } catch (const std::exception& e) {
        wakeChanged();
        reportError(AppError::fromException(e));
        return;
    }
    // What fired, a rule's next occurrence, a skip used up or the clock set
    // moves the next wake.
    wakeChanged();
    for (const AppError& f : failures) reportError(f);
}

bool frmTimer::firesNothing() const {
    return services_.noAlarms && services_.noAlarms();
}

QString frmTimer::toolTip() const {
    return firesNothing() ? QStringLiteral(
                                "Velmora: только синхронизация, напоминания на этом компьютере "
                                "выключены")
                          : QStringLiteral("Velmora");
}

std::vector<AppError> frmTimer::checkOnce(const MinuteCheck& plan) {
    // A machine that only syncs: the gate has taken the minute, nothing fires.
    if (firesNothing() != silentShown_) {
        silentShown_ = !silentShown_;
        if (cTray_) {
            cTray_->ToolTipText(toolTip());
            cTray_->Modify();
        }
    }
    if (silentShown_) return {};
    checking_ = true;
    try {
        std::vector<AppError> failures = runCheck(plan);
        checking_ = false;
        keepHeldBack();
        // Once per check that fired something; the journal reports its own
        // failures once and never stops the check.
        if (journal_ && !check_.journalEntries().empty()) writeJournal();
        return failures;
    } catch (...) {
        checking_ = false;
        throw;
    }
}

void frmTimer::noteInJournal(const std::vector<JournalEntry>& entries) {
    if (!journal_ || entries.empty()) return;
    journal_->write(entries);
    if (journalWindow_ && journalWindow_->isVisible()) journalWindow_->RefreshList();
}

void frmTimer::writeJournal() {
    journal_->write(check_.journalEntries());
    // An open journal window shows what was just written.
    if (journalWindow_ && journalWindow_->isVisible()) journalWindow_->RefreshList();
}

std::vector<AppError> frmTimer::snoozedOnce(DateTime minute) {
    if (firesNothing()) return {};
    checking_ = true;
    check_.CheckSnoozed(minute);
    checking_ = false;
    keepHeldBack();
    if (journal_ && !check_.journalEntries().empty()) writeJournal();
    return check_.failures();
}

std::vector<AppError> frmTimer::runCheck(const MinuteCheck& plan) {
    if (plan.startup)
        check_.StartupCheck(plan.at);
    else
        check_.CheckTasks(plan.at, plan.missed);
    return check_.failures();
}

// One box at a time: a failure while an error box is open is kept and listed
// when it closes (showErrorBox).
void frmTimer::reportError(const AppError& error) {
    showErrorBox(services_.boxes, error);
}

template <typename F>
void frmTimer::reportingFailures(F&& handler) {
    // Nothing may leave an event handler into the event loop: a failure is
    // shown and the program goes on.
    try {
        handler();
    } catch (const std::exception& e) {
        reportError(AppError::fromException(e));
    }
}

void frmTimer::mnuTrayOpen_Click() {
    // A window that cannot be made is an error the user is shown (the
    // menu's handler reports it) and none is kept half made; only bringing a
    // made one forward may fail quietly, since the window is there either way.
    if (!tasksWindow_) {
        auto made = std::make_unique<frmTasks>(tasks_, services_.clock, services_.boxes);
        made->setFirstMinuteToCheck([this] { return firstMinuteToCheck(); });
        made->openJournal = [this] { openJournal(); };
        made->openSync = [this] {
            if (openSyncWindow) openSyncWindow(tasksWindow_.get());
        };
        made->tasksChanged = [this] {
            wakeChanged();
            if (tasksEdited) tasksEdited();
        };
        made->setWakeProblems(
            [this] { return wakeAlarm_ ? wakeAlarm_->problems() : QStringList{}; });
        // The calendar as the user left it, in the user's settings.
        const auto settings = [] {
            return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                               QStringLiteral("velmora"),
                                               QStringLiteral("velmora"));
        };
        made->setCalendarShown(settings()->value(QStringLiteral("tasks/calendar"), false).toBool());
        made->calendarShownChanged = [settings](bool shown) {
            settings()->setValue(QStringLiteral("tasks/calendar"), shown);
        };
        tasksWindow_ = std::move(made);
    }
    frmTasks& w = *tasksWindow_;
    ignoringErrors([&] {
        if (!w.isVisible()) w.show();
    });
    ignoringErrors([&] {
        w.setWindowState(w.windowState() &
                         ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    });
    ignoringErrors([&] { w.raise(); });
    ignoringErrors([&] { w.activateWindow(); });
    ignoringErrors([&] { w.setFocus(); });
}

DateTime frmTimer::firstMinuteToCheck() const {
    // The qualified name is needed: without it the call would find this member function, which
    // takes no arguments.
    return velmora::firstMinuteToCheck(services_.clock.now(), gate_.lastChecked());
}

void frmTimer::setWakeAlarm(WakeAlarm* alarm) {
    wakeAlarm_ = alarm;
    wake_ = alarm ? std::make_unique<WakePlanner>(*alarm) : nullptr;
    wakeChanged();
}

void frmTimer::wakeChanged() {
    if (wake_) wake_->update(tasks_.all(), firstMinuteToCheck(), services_.clock.now());
}

void frmTimer::beforeSleep(int waitMs) {
    if (!wake_) return;
    wake_->refresh(tasks_.all(), firstMinuteToCheck(), services_.clock.now());
    wakeAlarm_->waitArmed(waitMs);
}

void frmTimer::afterSleep() {
    reportingFailures([this] { tmrTimer_Timer(); });
}

void frmTimer::openQuickWindow() {
    ignoringErrors([&] {
        if (!quickWindow_) {
            quickWindow_ = std::make_unique<frmQuickAdd>(tasks_, services_.clock, services_.boxes);
            quickWindow_->added = [this](std::int16_t) {
                if (tasksWindow_) tasksWindow_->RefreshList();
                wakeChanged();
                if (tasksEdited) tasksEdited();
            };
        }
        quickWindow_->open();
    });
}

void frmTimer::openJournal() {
    if (!journal_) return;
    if (!journalWindow_)
        journalWindow_ =
            std::make_unique<frmJournal>(journal_->store(), services_.clock, services_.boxes);
    frmJournal& w = *journalWindow_;
    w.snooze = journalSnooze;
    w.repeats = [this](const JournalEntry& e) {
        try {
            for (const RepeatingReminder& r : untilDone_.reminders())
                if (r.taskId == e.taskId && balloonHasLines(e.lines, r.lines)) return true;
        } catch (const AppError&) {
            // A file that cannot be read has nothing to mark.
        }
        return false;
    };
    w.markDone = [this](const JournalEntry& e) {
        std::optional<MarkedDone> done;
        try {
            done = untilDone_.markTaskDone(e.taskId, DoneRoad::Journal, services_.clock.now());
        } catch (const AppError& error) {
            reportError(error);
        }
        if (done) noteDone({*done});
        return done.has_value();
    };
    w.RefreshList();
    ignoringErrors([&] {
        if (!w.isVisible()) w.show();
    });
    ignoringErrors([&] { w.setWindowState(w.windowState() & ~Qt::WindowMinimized); });
    ignoringErrors([&] { w.raise(); });
    ignoringErrors([&] { w.activateWindow(); });
}

void frmTimer::mnuTrayInfo_Click() {
    const QString text = QStringLiteral("Разработка:") + ProgramLineBreak +
                         QString::fromUtf8(VELMORA_DEVELOPER) + ProgramLineBreak +
                         QString::fromUtf8(VELMORA_WEB_ADDRESS);
    services_.boxes.show(text, versionTitle(), MsgIcon::Information, MsgButtons::Ok);
}

void frmTimer::mnuTrayClose_Click() {
    std::int16_t cancel = 0;
    Form_QueryUnload(cancel, 0);
    // Set before the timer stops, so that a tick handled while the program shuts down returns
    // early instead of arming it again.
    ending_ = true;
    tmrTimer->stop();
    services_.programEnd.endProgram(0);
}

void frmTimer::Form_QueryUnload(std::int16_t&, std::int16_t) {
    // cTray_ is null when the window closes before Form_Load has made the icon.
    if (cTray_) cTray_->Delete();
}

void frmTimer::closeEvent(QCloseEvent* event) {
    std::int16_t cancel = 0;
    Form_QueryUnload(cancel, 0);
    if (cancel != 0)
        event->ignore();
    else
        event->accept();
}

void frmTimer::Form_MouseDown(std::int16_t, std::int16_t, float X, float Y) {
    // Button and Shift are ignored; the coordinates alone are passed on for cTray_ to interpret.
    if (cTray_) cTray_->CallEvent(X, Y);
}

void frmTimer::cTray_OnIcon(std::int16_t& MouseButton) {
    // Any other value is ignored. The 2 is the flag that the comment in PopupMenu speaks of.
    if (MouseButton == 5)
        cTray_->CallPopupMenu(*this, *mnuTray, QVariant::fromValue<std::int16_t>(2));
}

std::optional<DateTime> frmTimer::snooze(const QString& lines, std::optional<DateTime> due) {
    try {
        const std::optional<DateTime> back = snoozed_.snooze(lines, due);
        // The reminders among them that come back until marked done wait for
        // the snoozed ones and repeat from there.
        if (back) {
            untilDone_.snoozed(lines, *back);
            // The other machines that sync these tasks learn of the snooze.
            std::vector<std::int16_t> ids;
            for (const auto& t : tasks_.all())
                if (balloonHasLines(lines, t->TEXT_())) ids.push_back(t->ID);
            AckStore(tasks_.store()).snooze(ids, services_.clock.now(), *back);
        }
        return back;
    } catch (const AppError& e) {
        reportError(e);
        return std::nullopt;
    }
}

void frmTimer::setQuiet(std::function<bool()> quiet) {
    check_.quiet = std::move(quiet);
}

void frmTimer::keepHeldBack() {
    for (const QString& lines : check_.heldBack())
        if (std::find(heldBack_.begin(), heldBack_.end(), lines) == heldBack_.end())
            heldBack_.push_back(lines);
}

QString frmTimer::quietSummary(const std::vector<QString>& heldBack) {
    constexpr std::size_t Named = 3;
    const auto n = static_cast<std::int64_t>(heldBack.size());
    QString text = QStringLiteral("Пока было включено «Не беспокоить»: ") %
                   counted(n, u"напоминание", u"напоминания", u"напоминаний") % ProgramLineBreak;
    for (std::size_t i = 0; i < heldBack.size() && i < Named; ++i)
        text += asOneLine(heldBack[i]) % ProgramLineBreak;
    if (heldBack.size() > Named) text += QStringLiteral("…") % ProgramLineBreak;
    return text;
}

void frmTimer::quietChanged(bool quiet) {
    if (quiet) return;
    const DateTime now = services_.clock.now();
    try {
        untilDone_.quietEnded(now);
    } catch (const AppError& e) {
        reportError(e);
    }
    if (heldBack_.empty()) return;
    const QString text = quietSummary(heldBack_);
    heldBack_.clear();
    if (cTray_)
        cTray_->DisplayBalloon(QStringLiteral("Velmora"), text,
                               nid::NIIF_INFO | nid::NIIF_NOSOUND | nid::NIIF_OPENS_JOURNAL);
}

std::vector<MarkedDone> frmTimer::markDone(const QString& lines, DoneRoad road) {
    std::vector<MarkedDone> done;
    try {
        done = untilDone_.markDone(lines, road, services_.clock.now());
    } catch (const AppError& e) {
        reportError(e);
        return {};
    }
    noteDone(done);
    return done;
}

void frmTimer::noteDone(const std::vector<MarkedDone>& done) {
    if (journal_ && !done.empty()) {
        std::vector<JournalEntry> entries;
        for (const MarkedDone& d : done) {
            JournalEntry& e = entries.emplace_back();
            e.moment = d.at;
            e.taskId = d.taskId;
            e.lines = withoutTrailingBreaks(d.lines);
            e.origin = FiringOrigin::MarkedDone;
        }
        journal_->write(entries);
        if (journalWindow_ && journalWindow_->isVisible()) journalWindow_->RefreshList();
    }
}

void frmTimer::PopupMenu(QMenu& menu, const QVariant&, const QVariant& x, const QVariant& y,
                         const QVariant& defaultMenu) {
    // Where a menu cannot stand alone (Wayland) the tray host shows the
    // exported menu instead; a menu of ours would be a window of its own.
    if (!popupsStandAlone()) return;
    // Qt's menus take either mouse button, which is what flag 2 asks for.
    QPoint at = QCursor::pos();
    // Both coordinates must be given, or the menu opens at the cursor. They are twips relative to
    // this window: at 15 twips per pixel, 300 by 150 becomes 20 by 10 pixels, which mapToGlobal
    // then moves to screen coordinates.
    if (x.isValid() && y.isValid()) {
        const float t = twipsPerPixelFrom(services_.twipsPerPixelX);
        at = mapToGlobal(QPoint(twipsToPixels(x.toDouble(), t), twipsToPixels(y.toDouble(), t)));
    }
    // A variant that holds no QAction* yields null, and the menu's default item is then left as it
    // is.
    if (auto* action = defaultMenu.value<QAction*>()) menu.setDefaultAction(action);
    // exec() runs an event loop of its own until the menu closes, so ticks and checks go on while
    // it is open.
    menu.exec(at);
}

}  // namespace velmora
