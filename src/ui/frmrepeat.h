// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/datetime.h"
#include "ui/repeatform.h"

#include <QDialog>

#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QVBoxLayout;

namespace velmora {

class ClockGaps;
class Clock;

// The «Повторение» dialog: the task's repeat rule in controls, in words, and
// as its next five firings, with the warnings about them.
//
// The caller: creates it, calls Form_Load with the rule's text, its exception
// dates' text and its first occurrence (the task's date and time), runs it
// modally, and on OK reads ruleText() and exceptionDatesText(). An empty
// rule text opens the controls' starting form (weekly on the start's
// weekday) as a new rule. A rule the controls cannot show opens with its text
// and words and is kept as it is unless a control of the rule is changed;
// the exception dates are always those of the list.
class frmRepeat : public QDialog {
    Q_OBJECT
  public:
    frmRepeat(const Clock& clock, const ClockGaps& gaps, QWidget* parent = nullptr);

    void Form_Load(const QString& rule, const QString& exceptionDates, DateTime start);
    // True only when the dialog was ended by its OK button.
    bool OK = false;
    const QString& ruleText() const { return rule_; }
    QString exceptionDatesText() const;
    // Whether the controls show the rule (false for a rule kept as typed).
    bool controlsShowRule() const { return shown_; }

    // The controls.
    QLabel* lblFreq;
    QComboBox* cmbFreq;  // по дням, по неделям, по месяцам, по годам
    QLabel* lblInterval;
    QSpinBox* spnInterval;
    QLabel* lblUnit;
    QGroupBox* fraWeekdays;
    std::array<QCheckBox*, 7> chkWeekday;  // Monday first
    QGroupBox* fraMonthDay;
    std::array<QRadioButton*, 3> optMonthDay;  // a number, the last day, the n-th weekday
    QSpinBox* spnDayNumber;
    QComboBox* cmbPosition;  // первый ... пятый, последний
    QComboBox* cmbPositionWeekday;
    QLabel* lblMonth;
    QComboBox* cmbMonth;
    QGroupBox* fraEnd;
    std::array<QRadioButton*, 3> optEnd;  // никогда, до даты, N раз
    QLineEdit* txtUntil;
    QSpinBox* spnCount;
    QLabel* lblExceptions;
    // Says that the task's exception text was no list of dates (hidden else).
    QLabel* lblExceptionsNote;
    QListWidget* lstExceptions;
    QLineEdit* txtException;
    QPushButton* cmdAddException;
    QPushButton* cmdRemoveException;
    QLabel* lblRule;
    QLineEdit* txtRule;
    QLabel* lblWords;
    QLabel* lblNext;
    QLabel* lblWarnings;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    // The event handlers: every control of the rule writes the form, which
    // becomes the rule.
    void cmbFreq_Click();
    void spnInterval_Change();
    void chkWeekday_Click(int index);
    void optMonthDay_Click(int index);
    void spnDayNumber_Change();
    void cmbPosition_Click();
    void cmbPositionWeekday_Click();
    void cmbMonth_Click();
    void optEnd_Click(int index);
    void txtUntil_Change();
    void spnCount_Change();
    void txtException_Change();
    void cmdAddException_Click();
    void cmdRemoveException_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

  private:
    void buildControls();
    void buildRhythm(QVBoxLayout* top);
    void buildWeekdays(QVBoxLayout* top);
    void buildMonthDay(QVBoxLayout* top);
    void buildMonth(QGridLayout* monthDay);
    void buildEnd(QVBoxLayout* top);
    void buildExceptions(QVBoxLayout* top);
    void buildRuleText(QVBoxLayout* top);
    void buildButtons(QVBoxLayout* top);
    void setReadingTabOrder();
    void connectHandlers();
    // Shows the form in the controls, without running their handlers.
    void showForm();
    // Reads the controls into the form and makes the rule of it.
    void formChanged();
    // The rule's text, words, next firings and warnings; which controls are
    // enabled; whether OK is available.
    void RefreshControls();
    std::vector<DateTime> exceptionDates() const;

    const Clock& clock_;
    const ClockGaps& gaps_;
    RepeatForm form_;
    QString rule_;
    DateTime start_;
    bool shown_ = true;
    bool loading_ = false;
    bool untilValid_ = true;
};

}  // namespace velmora
