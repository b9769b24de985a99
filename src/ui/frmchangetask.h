// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tasks/taskoptions.h"

#include <QDialog>

#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace velmora {

class Clock;
class clsTask;

// The modal dialog in which the user changes one task. It edits its own
// task object only; it never touches the database or the collection.
//
// The caller: creates a fresh dialog, copies the chosen task into task()
// (CopyInfoFrom), calls RefreshControls (whose first call fills the
// controls from task(): the load step), runs it modally (exec), reads OK.
// When the dialog is shown before any RefreshControls call, the load step
// runs then. It never runs at creation, when task() still holds the
// defaults of a fresh task.
//
// Every edit is written into task() as it happens; the texts are stored as
// typed and corrected by the task's readers. The weekday is written when the
// focus leaves the weekday box for another control of the dialog, and by OK
// whenever the box shows another weekday than the task holds (so OK saves the
// weekday shown); only a text that is one of the weekday names is written,
// otherwise the focus stays in (or goes back to) the box.
class frmChangeTask : public QDialog {
    Q_OBJECT
  public:
    explicit frmChangeTask(const Clock& clock, QWidget* parent = nullptr);
    ~frmChangeTask() override;

    // What keeps a wake from working (WakeAlarm::problems); unset, nothing
    // does and lblWake stays hidden.
    std::function<QStringList()> wakeProblems;

    // True only when the dialog was ended by its OK button.
    bool OK = false;
    // The task being edited.
    clsTask& task();
    // Recomputes which controls are enabled and whether OK is available.
    // The first call runs the load step first.
    void RefreshControls();

    // The controls. optType[i] stands for schedule type i (0..3), optType[4]
    // for a repeat rule (type 3 with the rule; cmdRule opens the rule
    // dialog), optCycl[i] for repeat code i.
    QGroupBox* fraWhen;
    QGroupBox* fraCycl;
    QGroupBox* fraActions;
    QGroupBox* fraType;
    QLabel* lblDate;
    QLineEdit* txtDate;
    QLabel* lblTime;
    QLineEdit* txtTime;
    QLabel* lblWday;
    QComboBox* cmbWday;
    std::array<QRadioButton*, 2> optCycl;
    QLineEdit* txtFreq;
    QLabel* lblText;
    QPlainTextEdit* txtText;
    QLabel* lblRuna;
    QLineEdit* txtRuna;
    // Whether the task's reminder plays the sound.
    QCheckBox* chkSound;
    // The warning ahead: «Напомнить заранее за N мин.», 0 (none) to 1440.
    QLabel* lblAhead;
    QSpinBox* txtAhead;
    // Opens «Важное, повтор» (frmReminder); its caption names what is on.
    QPushButton* cmdReminder;
    // «Разбудить компьютер»: the computer wakes from sleep for each firing.
    QCheckBox* chkWake;
    // Beside it, while it is on and no wake can work, what is missing.
    QLabel* lblWake;
    // For a task whose program came from the calendar server and is held
    // (clsTask::heldProgram): the program line shows it greyed, this strip
    // under the frames says why, and cmdAllow («Разрешить запуск на этом
    // компьютере») puts it into the task's program line. Hidden otherwise.
    QLabel* lblHeld;
    QPushButton* cmdAllow;
    std::array<QRadioButton*, 5> optType;
    QPushButton* cmdRule;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    // The event handlers.
    void optType_Click(int index);
    void optCycl_Click(int index);
    void txtDate_Change();
    void txtTime_Change();
    void txtFreq_Change();
    void txtText_Change();
    void txtRuna_Change();
    void chkSound_Click();
    void chkWake_Click();
    void cmdReminder_Click();
    // Allows the held program: it becomes the task's program line (saved by
    // OK; Cancel keeps it held).
    void cmdAllow_Click();
    // What a click on cmdReminder runs instead of the modal dialog (tests):
    // given the task's options, the ones chosen, or nothing for Отмена.
    std::function<std::optional<TaskOptions>(const TaskOptions&)> askReminder;
    void txtAhead_Change(int minutes);
    // Discards the typed character (sets it to the empty text).
    void cmbWday_KeyPress(QString& typed);
    // The weekday lookup; sets cancel when the text names no weekday, which
    // keeps the focus in the box.
    void cmbWday_Validate(bool& cancel);
    void txtDate_GotFocus();
    void txtTime_GotFocus();
    void txtFreq_GotFocus();
    void txtDate_KeyDown(int keyCode, Qt::KeyboardModifiers shift);
    void txtDate_KeyUp(int keyCode, Qt::KeyboardModifiers shift);
    void txtTime_KeyDown(int keyCode, Qt::KeyboardModifiers shift);
    void txtTime_KeyUp(int keyCode, Qt::KeyboardModifiers shift);
    void cmdOK_Click();
    void cmdCancel_Click();
    // Opens the «Повторение» dialog on the rule the editor holds (a new one
    // when it holds none); its OK makes the task a rule task with that rule.
    void cmdRule_Click();

    // The close box and Esc end the dialog like Cancel.
    void reject() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

  private:
    // The controls and their places (frmchangetasklayout.cpp).
    void buildControls();
    void fitCaptions(double tpp);
    // The tab order, the one list of it: Tab and Backtab walk it and the
    // first enabled control in it has the focus when the dialog opens.
    std::array<QWidget*, 21> tabOrder() const;
    // Shows or hides the held program's strip, the dialog growing to hold it.
    void placeHeldStrip(bool shown);
    void connectHandlers();
    void Form_Load();
    void focusChanged(QWidget* old, QWidget* now);
    bool inWeekdayBox(const QWidget* w) const;
    bool leavesWeekdayBox(const QWidget* from, const QWidget* to) const;
    bool weekdayGuardApplies(const QWidget* target) const;
    // The box shows a weekday that the lookup has not yet stored (or the
    // focus is still in the box, where the lookup runs on leaving).
    bool weekdayLookupPending() const;
    static void selectAllOf(QLineEdit* box);

    // Writes the rule the editor holds into the task when the rule option
    // is selected, and none otherwise.
    void writeRule();
    // Shows under chkWake what keeps a wake from working, while it is on.
    void refreshWakeNote();

    QButtonGroup* typeGroup_ = nullptr;
    // The rule and its exception dates the editor holds: the task's when it
    // opens, the dialog's after its OK. Kept while another type is selected,
    // so choosing the rule option again brings it back.
    QString rule_;
    QString exceptionDates_;
    QButtonGroup* cyclGroup_ = nullptr;
    std::unique_ptr<clsTask> task_;
    QMetaObject::Connection focusGuard_;
    bool loaded_ = false;
    bool loading_ = false;
    bool firstShown_ = false;
    bool guarding_ = false;
    // The date and time separator rules are armed.
    bool enteringDate = false;
    bool enteringTime = false;
    // A mouse press refused by the weekday lookup; its release is dropped too.
    QObject* refusedPress_ = nullptr;
};

}  // namespace velmora
