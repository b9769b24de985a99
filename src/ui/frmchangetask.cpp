// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/frmchangetask.h"

#include "platform/apperror.h"
#include "platform/clock.h"
#include "platform/clockgaps.h"
#include "platform/datetime.h"
#include "platform/linebreaks.h"
#include "platform/qt/screenmetrics.h"
#include "platform/twips.h"
#include "tasks/clstask.h"
#include "tasks/nextrun.h"
#include "tasks/okrule.h"
#include "tasks/repeatrule.h"
#include "tasks/weekdaynames.h"
#include "ui/frmreminder.h"
#include "ui/frmrepeat.h"
#include "ui/intervaltext.h"
#include "ui/pictures.h"
#include "words/tasktexts.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextDocument>
#include <QTimer>

namespace velmora {

namespace {

// The keys that belong to the dialog (default and cancel button, focus
// movement) or that produce no character (Delete): the weekday box lets
// them through.
bool dialogKey(int key) {
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Delete:
            return true;
        default:
            return false;
    }
}

// The character a key press produces ("" for none); Backspace counts as one.
QString typedCharacter(const QKeyEvent& e) {
    if (dialogKey(e.key())) return QString();
    if (e.key() == Qt::Key_Backspace) return QStringLiteral("\b");
    return e.text();
}

// The message box's text as typed, with "\r\n" for its line breaks. The
// document's raw text is read, not toPlainText(), which also turns every
// no-break space (common in Russian text) into a plain one.
QString messageFromDocument(const QString& raw) {
    QString text = raw;
    text.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
    return programLineBreaks(text);
}

// The system zone's gaps, for the rule dialog's warnings.
const ClockGaps& zoneGaps() {
    static const SystemClockGaps gaps;
    return gaps;
}

constexpr int RuleOption = 4;

}  // namespace

frmChangeTask::frmChangeTask(const Clock& clock, QWidget* parent)
    : QDialog(parent), task_(std::make_unique<clsTask>(clock)) {
    // A fixed dialog frame with a close box only. A dialog is transient for
    // its parent (or for the application when it has none), which keeps it
    // out of the taskbar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("Задача"));
    setWindowIcon(programIcon());
    setSizeGripEnabled(false);
    buildControls();
    connectHandlers();
    focusGuard_ = connect(qApp, &QApplication::focusChanged, this, &frmChangeTask::focusChanged);
}

// Every control event that has a handler reaches it here or through the
// event filter.
void frmChangeTask::connectHandlers() {
    connect(typeGroup_, &QButtonGroup::idClicked, this, &frmChangeTask::optType_Click);
    connect(cyclGroup_, &QButtonGroup::idClicked, this, &frmChangeTask::optCycl_Click);
    connect(txtDate, &QLineEdit::textChanged, this, &frmChangeTask::txtDate_Change);
    connect(txtTime, &QLineEdit::textChanged, this, &frmChangeTask::txtTime_Change);
    connect(txtFreq, &QLineEdit::textChanged, this, &frmChangeTask::txtFreq_Change);
    connect(txtText, &QPlainTextEdit::textChanged, this, &frmChangeTask::txtText_Change);
    connect(txtRuna, &QLineEdit::textChanged, this, &frmChangeTask::txtRuna_Change);
    connect(chkSound, &QCheckBox::clicked, this, &frmChangeTask::chkSound_Click);
    connect(chkWake, &QCheckBox::clicked, this, &frmChangeTask::chkWake_Click);
    connect(cmdReminder, &QPushButton::clicked, this, &frmChangeTask::cmdReminder_Click);
    connect(cmdAllow, &QPushButton::clicked, this, &frmChangeTask::cmdAllow_Click);
    connect(txtAhead, &QSpinBox::valueChanged, this, &frmChangeTask::txtAhead_Change);
    connect(cmdOK, &QPushButton::clicked, this, &frmChangeTask::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmChangeTask::cmdCancel_Click);
    connect(cmdRule, &QPushButton::clicked, this, &frmChangeTask::cmdRule_Click);

    // Key and focus events of the boxes with handlers of their own.
    for (QObject* o : {static_cast<QObject*>(txtDate), static_cast<QObject*>(txtTime),
                       static_cast<QObject*>(txtFreq), static_cast<QObject*>(cmbWday),
                       static_cast<QObject*>(cmbWday->lineEdit())})
        o->installEventFilter(this);
    // Mouse presses on the other controls (Cancel ends the dialog without the
    // lookup): a press that would take the focus out of the weekday box runs
    // its lookup first.
    for (QWidget* w : tabOrder()) {
        if (w == cmbWday || w == cmdCancel) continue;
        (w == txtText ? txtText->viewport() : w)->installEventFilter(this);
    }
}

// The controls go in the base class's destructor and move the focus as they
// go; by then this part of the dialog must hear nothing more.
frmChangeTask::~frmChangeTask() {
    disconnect(focusGuard_);
}

clsTask& frmChangeTask::task() {
    return *task_;
}

// Fills the controls from the task, read through its readers (so the boxes
// show corrected values). Runs once.
void frmChangeTask::Form_Load() {
    loaded_ = true;
    // Filling a box would run its change handler, which would only write the
    // value just read back into the task: it is left out.
    loading_ = true;
    for (int i = 1; i <= 7; ++i) cmbWday->addItem(WeekdayNames[static_cast<std::size_t>(i)]);
    const std::int16_t type = task_->TYPE_();
    // A type code without an option (negative) selects none; a task with a
    // rule (type 3) selects the rule option.
    if (task_->hasRule()) {
        rule_ = task_->RULE_();
        exceptionDates_ = task_->EXDATE_();
        optType[RuleOption]->setChecked(true);
    } else if (type >= 0 && type <= 3) {
        optType[static_cast<std::size_t>(type)]->setChecked(true);
    }
    txtDate->setText(task_->DATE_());
    txtTime->setText(task_->TIME_());
    QString weekday;
    try {
        weekday = task_->WDAYasString();
    } catch (const AppError&) {
        // A weekday number outside 0..7 has no name: the box stays empty and
        // the task keeps its number until a name is chosen.
    }
    const int item = cmbWday->findText(weekday);
    cmbWday->setCurrentIndex(weekday.isEmpty() ? -1 : item);
    cmbWday->setEditText(weekday);
    const std::int16_t cycl = task_->CYCL_();
    optCycl[cycl == CycleOnce ? 1 : 0]->setChecked(true);
    txtFreq->setText(QString::number(task_->FREQ_()));
    txtText->setPlainText(plainLineBreaks(task_->TEXT_()));
    // A held program is shown where the task's own would be, greyed.
    const bool held = !task_->heldProgram().isEmpty();
    txtRuna->setText(held ? task_->heldProgram() : task_->RUNA_());
    if (held) {
        const QString why = QStringLiteral(
            "Программа пришла с сервера синхронизации: она не запускается на этом "
            "компьютере, пока вы не разрешите.");
        lblHeld->setText(why);
        txtRuna->setToolTip(why);
        txtRuna->setAccessibleDescription(why);
        placeHeldStrip(true);
    }
    chkSound->setChecked(task_->OPTIONS().sound);
    txtAhead->setValue(task_->OPTIONS().aheadMinutes);
    chkWake->setChecked(task_->OPTIONS().wake);
    cmdReminder->setToolTip(reminderOptionsText(*task_));
    refreshWakeNote();
    loading_ = false;
    RefreshControls();
}

void frmChangeTask::RefreshControls() {
    if (!loaded_) {
        Form_Load();
        return;
    }
    cmbWday->setEnabled(task_->TYPE_() == TypeOnWeekday);
    txtRuna->setEnabled(task_->heldProgram().isEmpty());
    const OkVerdict verdict = editorOkVerdict(*task_);
    const std::int16_t type = task_->TYPE_();
    txtDate->setEnabled(type == TypeFromDate || type == TypeOnDate);
    txtFreq->setEnabled(task_->CYCL_() == CyclePeriodic);
    const bool byRule = optType[RuleOption]->isChecked();
    cmdRule->setEnabled(byRule);
    // The rule option needs a rule that can be read.
    const bool ruleReady = !byRule || (task_->repeatRule() && task_->repeatRule()->ok());
    cmdOK->setEnabled(verdict.accepted() && ruleReady);
}

void frmChangeTask::optType_Click(int index) {
    task_->TYPE_(static_cast<std::int16_t>(index == RuleOption ? TypeFromDate : index));
    writeRule();
    RefreshControls();
}

void frmChangeTask::writeRule() {
    if (optType[RuleOption]->isChecked())
        task_->setRule(rule_, exceptionDates_);
    else
        task_->setRule(QString(), QString());
}

void frmChangeTask::cmdRule_Click() {
    // The rule's first occurrence is the task's date and time; without a
    // date yet, today's.
    const DateTime date = task_->parsedDATE_().value_or(task_->clock().today()).datePart();
    const DateTime start = DateTime::fromSeconds(date.seconds() + task_->parsedTIME_().seconds());
    frmRepeat dlg(task_->clock(), zoneGaps(), this);
    dlg.Form_Load(rule_, exceptionDates_, start);
    dlg.exec();
    if (!dlg.OK) return;
    rule_ = dlg.ruleText();
    exceptionDates_ = dlg.exceptionDatesText();
    optType[RuleOption]->setChecked(true);
    task_->TYPE_(TypeFromDate);
    writeRule();
    RefreshControls();
}

void frmChangeTask::optCycl_Click(int index) {
    task_->CYCL_(static_cast<std::int16_t>(index));
    RefreshControls();
}

void frmChangeTask::txtDate_Change() {
    if (loading_) return;
    task_->DATE_(txtDate->text());
    RefreshControls();
}

void frmChangeTask::txtTime_Change() {
    if (loading_) return;
    task_->TIME_(txtTime->text());
    RefreshControls();
}

void frmChangeTask::txtFreq_Change() {
    if (loading_) return;
    task_->FREQ_(intervalFromText(txtFreq->text()));
    RefreshControls();
}

void frmChangeTask::txtText_Change() {
    if (loading_) return;
    task_->TEXT_(messageFromDocument(txtText->document()->toRawText()));
    RefreshControls();
}

void frmChangeTask::txtRuna_Change() {
    if (loading_) return;
    task_->RUNA_(txtRuna->text());
    RefreshControls();
}

void frmChangeTask::chkSound_Click() {
    TaskOptions options = task_->OPTIONS();
    options.sound = chkSound->isChecked();
    task_->OPTIONS(options);
}

void frmChangeTask::cmdReminder_Click() {
    std::optional<TaskOptions> chosen;
    if (askReminder) {
        chosen = askReminder(task_->OPTIONS());
    } else {
        frmReminder dialog(task_->OPTIONS(), this);
        if (dialog.exec() == QDialog::Accepted) chosen = dialog.options();
    }
    if (!chosen) return;
    task_->OPTIONS(*chosen);
    cmdReminder->setToolTip(reminderOptionsText(*task_));
}

void frmChangeTask::cmdAllow_Click() {
    if (task_->heldProgram().isEmpty()) return;
    task_->allowHeldProgram();
    const QString allowed =
        QStringLiteral("Запуск разрешён: программа сохранится в задаче по кнопке OK.");
    lblHeld->setText(allowed);
    txtRuna->setToolTip(QString());
    txtRuna->setAccessibleDescription(allowed);
    RefreshControls();
    // The button's work is done: the focus goes on to the line it opened.
    txtRuna->setFocus(Qt::OtherFocusReason);
    cmdAllow->setEnabled(false);
}

void frmChangeTask::chkWake_Click() {
    TaskOptions options = task_->OPTIONS();
    options.wake = chkWake->isChecked();
    task_->OPTIONS(options);
    refreshWakeNote();
}

// The option is kept either way: the note only says why it will not work
// here (a helper installed later, a machine whose clock can wake).
void frmChangeTask::refreshWakeNote() {
    const QStringList problems =
        chkWake->isChecked() && wakeProblems ? wakeProblems() : QStringList{};
    const QString note =
        problems.isEmpty() ? QString()
                           : QStringLiteral("Не разбудит: ") + problems.join(QStringLiteral("; "));
    lblWake->setText(note);
    lblWake->setToolTip(note);
    chkWake->setAccessibleDescription(note);
    lblWake->setVisible(!problems.isEmpty());
}

void frmChangeTask::txtAhead_Change(int minutes) {
    if (loading_) return;
    TaskOptions options = task_->OPTIONS();
    options.aheadMinutes = static_cast<std::int16_t>(minutes);
    task_->OPTIONS(options);
}

void frmChangeTask::cmbWday_KeyPress(QString& typed) {
    typed.clear();
}

void frmChangeTask::cmbWday_Validate(bool& cancel) {
    task_->WDAY_(0);
    const QString text = cmbWday->currentText();
    for (int i = 1; i <= 7; ++i) {
        if (WeekdayNames[static_cast<std::size_t>(i)] == text) {
            task_->WDAY_(static_cast<std::int16_t>(i));
            cancel = false;
            return;
        }
    }
    cancel = true;
}

void frmChangeTask::selectAllOf(QLineEdit* box) {
    box->setSelection(0, static_cast<int>(box->text().size()));
}

void frmChangeTask::txtDate_GotFocus() {
    selectAllOf(txtDate);
}
void frmChangeTask::txtTime_GotFocus() {
    selectAllOf(txtTime);
}
void frmChangeTask::txtFreq_GotFocus() {
    selectAllOf(txtFreq);
}

// The separator rules look only at the length of the text: key down at 1 or
// 4 characters arms, key up at 2 or 5 characters appends.
void frmChangeTask::txtDate_KeyDown(int, Qt::KeyboardModifiers) {
    const qsizetype n = txtDate->text().size();
    if (n == 4 || n == 1) enteringDate = true;
}

void frmChangeTask::txtDate_KeyUp(int, Qt::KeyboardModifiers) {
    const qsizetype n = txtDate->text().size();
    if ((n == 5 || n == 2) && enteringDate) {
        txtDate->setText(txtDate->text() + QLatin1Char('.'));
        txtDate->setCursorPosition(static_cast<int>(txtDate->text().size()));
        enteringDate = false;
    }
}

void frmChangeTask::txtTime_KeyDown(int, Qt::KeyboardModifiers) {
    if (txtTime->text().size() == 1) enteringTime = true;
}

void frmChangeTask::txtTime_KeyUp(int, Qt::KeyboardModifiers) {
    if (txtTime->text().size() == 2 && enteringTime) {
        txtTime->setText(txtTime->text() + QLatin1Char(':'));
        txtTime->setCursorPosition(static_cast<int>(txtTime->text().size()));
        enteringTime = false;
    }
}

void frmChangeTask::cmdOK_Click() {
    // OK saves the weekday the box shows. The lookup has not run when the
    // focus is still in the box (Enter, a click the lookup refused, a click on
    // a window that was not active) or when it left for a control the guard
    // lets go (a press on Cancel that slid off): it runs now, and a text that
    // names no weekday keeps the dialog open with the focus in the box.
    if (weekdayLookupPending()) {
        bool cancel = false;
        cmbWday_Validate(cancel);
        if (cancel) {
            cmbWday->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // A skipped firing the new schedule no longer has is no longer skipped:
    // kept, it would silence nothing now and come back if the schedule did.
    TaskOptions options = task_->OPTIONS();
    if (options.skippedFiring) {
        const std::optional<NextFiring> firing = scheduledFiring(*task_, *options.skippedFiring);
        if (!firing || firing->at != *options.skippedFiring) {
            options.skippedFiring.reset();
            task_->OPTIONS(options);
        }
    }
    OK = true;
    done(QDialog::Accepted);
}

void frmChangeTask::cmdCancel_Click() {
    OK = false;
    done(QDialog::Rejected);
}

void frmChangeTask::reject() {
    OK = false;
    QDialog::reject();
}

void frmChangeTask::keyPressEvent(QKeyEvent* event) {
    // Esc presses the cancel button (QDialog would only reject).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (cmdCancel->isEnabled()) cmdCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmChangeTask::showEvent(QShowEvent* event) {
    if (!loaded_) Form_Load();
    if (!firstShown_) {
        firstShown_ = true;
        for (QWidget* w : tabOrder()) {
            if (w->isEnabled()) {
                w->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
    QDialog::showEvent(event);
}

bool frmChangeTask::inWeekdayBox(const QWidget* w) const {
    return w != nullptr && (w == cmbWday || cmbWday->isAncestorOf(w));
}

// The lookup guards a focus change from the weekday box to another control of
// this dialog. Cancel ends the dialog without it; a change of window (the
// box's own list, another program) is no focus change within the dialog.
bool frmChangeTask::leavesWeekdayBox(const QWidget* from, const QWidget* to) const {
    return cmbWday->isEnabled() && inWeekdayBox(from) && to != nullptr && to->window() == this &&
           !inWeekdayBox(to) && to != cmdCancel;
}

// The dialog's own focus, which it keeps while another window is active.
bool frmChangeTask::weekdayGuardApplies(const QWidget* target) const {
    return leavesWeekdayBox(focusWidget(), target);
}

bool frmChangeTask::weekdayLookupPending() const {
    if (!cmbWday->isEnabled()) return false;
    if (inWeekdayBox(focusWidget())) return true;
    QString stored;
    try {
        stored = task_->WDAYasString();
    } catch (const AppError&) {
        // A number outside 0..7 has no name: an empty box shows it as it is.
    }
    return cmbWday->currentText() != stored;
}

void frmChangeTask::focusChanged(QWidget* old, QWidget* now) {
    if (guarding_ || !leavesWeekdayBox(old, now)) return;
    bool cancel = false;
    cmbWday_Validate(cancel);
    if (cancel) {
        guarding_ = true;
        cmbWday->setFocus(Qt::OtherFocusReason);
        guarding_ = false;
    }
}

bool frmChangeTask::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* w = qobject_cast<QWidget*>(watched);
            if (w == txtText->viewport()) w = txtText;
            if (w != nullptr && weekdayGuardApplies(w) && w->focusPolicy() != Qt::NoFocus) {
                bool cancel = false;
                cmbWday_Validate(cancel);
                if (cancel) {
                    refusedPress_ = watched;
                    return true;
                }
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            if (refusedPress_ == watched) {
                refusedPress_ = nullptr;
                return true;
            }
            break;
        case QEvent::KeyPress: {
            auto* e = static_cast<QKeyEvent*>(event);
            if (watched == txtDate) {
                txtDate_KeyDown(e->key(), e->modifiers());
            } else if (watched == txtTime) {
                txtTime_KeyDown(e->key(), e->modifiers());
            } else if (watched == cmbWday || watched == cmbWday->lineEdit()) {
                QString typed = typedCharacter(*e);
                if (!typed.isEmpty()) {
                    cmbWday_KeyPress(typed);
                    if (typed.isEmpty()) return true;
                }
            }
            break;
        }
        case QEvent::KeyRelease: {
            auto* e = static_cast<QKeyEvent*>(event);
            // A held key repeats its key down only; its key up comes once.
            if (e->isAutoRepeat()) break;
            if (watched == txtDate) {
                txtDate_KeyUp(e->key(), e->modifiers());
            } else if (watched == txtTime) {
                txtTime_KeyUp(e->key(), e->modifiers());
            }
            break;
        }
        case QEvent::InputMethod:
            // Composed text is typed text too.
            if (watched == cmbWday || watched == cmbWday->lineEdit()) {
                auto* e = static_cast<QInputMethodEvent*>(event);
                if (!e->commitString().isEmpty()) return true;
            }
            break;
        case QEvent::FocusIn: {
            auto* box = qobject_cast<QLineEdit*>(watched);
            if (box == txtDate || box == txtTime || box == txtFreq) {
                if (box == txtDate) txtDate_GotFocus();
                if (box == txtTime) txtTime_GotFocus();
                if (box == txtFreq) txtFreq_GotFocus();
                // A click that brought the focus places the caret after this
                // event: select again once it is through.
                if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) {
                    QTimer::singleShot(0, box, [box] { selectAllOf(box); });
                }
            }
            break;
        }
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace velmora
