#include "ui/frmchangetask.h"

#include "platform/apperror.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/linebreaks.h"
#include "platform/screenmetrics.h"
#include "platform/twips.h"
#include "tasks/clstask.h"
#include "tasks/weekdaynames.h"
#include "ui/intervaltext.h"
#include "ui/pictures.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <vector>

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
    focusGuard_ = connect(qApp, &QApplication::focusChanged, this, &frmChangeTask::focusChanged);
}

// The controls go in the base class's destructor and move the focus as they
// go; by then this part of the dialog must hear nothing more.
frmChangeTask::~frmChangeTask() {
    disconnect(focusGuard_);
}

clsTask& frmChangeTask::task() {
    return *task_;
}

void frmChangeTask::buildControls() {
    const double tpp = twipsPerPixel(*this);
    auto place = [tpp](QWidget* w, int left, int top, int width, int height) {
        w->setGeometry(twipsRect(left, top, width, height, tpp));
    };
    auto textBox = [](QWidget* parent, const char* name) {
        auto* box = new QLineEdit(parent);
        box->setObjectName(QLatin1String(name));
        box->setMaxLength(std::numeric_limits<int>::max());
        return box;
    };
    auto label = [](QWidget* parent, const QString& caption) {
        auto* l = new QLabel(caption, parent);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return l;
    };

    const QRect client = twipsRect(0, 0, 8424, 3828, tpp);
    setFixedSize(client.size());

    fraWhen = new QGroupBox(this);
    place(fraWhen, 120, 120, 4000, 972);
    lblDate = label(fraWhen, QStringLiteral("Дата:"));
    place(lblDate, 120, 240, 1092, 252);
    txtDate = textBox(fraWhen, "txtDate");
    place(txtDate, 840, 240, 1212, 288);
    lblTime = label(fraWhen, QStringLiteral("Время:"));
    place(lblTime, 2160, 240, 732, 252);
    txtTime = textBox(fraWhen, "txtTime");
    place(txtTime, 2880, 240, 972, 288);
    lblWday = label(fraWhen, QStringLiteral("День недели"));
    lblWday->setWordWrap(true);
    place(lblWday, 120, 480, 972, 372);
    cmbWday = new QComboBox(fraWhen);
    cmbWday->setObjectName(QStringLiteral("cmbWday"));
    cmbWday->setEditable(true);
    cmbWday->setInsertPolicy(QComboBox::NoInsert);
    cmbWday->setCompleter(nullptr);
    cmbWday->lineEdit()->setMaxLength(std::numeric_limits<int>::max());
    place(cmbWday, 840, 600, 3012, 288);

    fraCycl = new QGroupBox(QStringLiteral("Повторять"), this);
    place(fraCycl, 4200, 120, 4000, 972);
    optCycl[1] = new QRadioButton(QStringLiteral("Один раз"), fraCycl);
    place(optCycl[1], 120, 240, 1092, 252);
    optCycl[0] = new QRadioButton(QStringLiteral("Постоянно, интервал (мин):"), fraCycl);
    place(optCycl[0], 120, 600, 2532, 252);
    txtFreq = textBox(fraCycl, "txtFreq");
    place(txtFreq, 2760, 600, 1092, 288);

    fraActions = new QGroupBox(QStringLiteral("Действия"), this);
    place(fraActions, 120, 1080, 4000, 2652);
    lblText = label(fraActions, QStringLiteral("Вывести сообщение:"));
    place(lblText, 120, 240, 3732, 252);
    txtText = new QPlainTextEdit(fraActions);
    txtText->setObjectName(QStringLiteral("txtText"));
    txtText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txtText->setTabChangesFocus(true);
    place(txtText, 120, 600, 3732, 1212);
    lblRuna = label(fraActions, QStringLiteral("Запустить программу:"));
    place(lblRuna, 120, 1920, 3732, 252);
    txtRuna = textBox(fraActions, "txtRuna");
    place(txtRuna, 120, 2280, 3732, 288);

    fraType = new QGroupBox(QStringLiteral("Тип"), this);
    place(fraType, 4200, 1080, 4000, 1692);
    const QString typeCaptions[4] = {
        QStringLiteral("В определенную дату"), QStringLiteral("По определенным дням недели"),
        QStringLiteral("Каждый день"), QStringLiteral("Начиная с даты")};
    const int typeWidths[4] = {3012, 3012, 3012, 2892};
    for (int i = 0; i < 4; ++i) {
        optType[i] = new QRadioButton(typeCaptions[i], fraType);
        optType[i]->setObjectName(QStringLiteral("optType%1").arg(i));
        place(optType[i], 120, 240 + 360 * i, typeWidths[i], 252);
    }
    optCycl[0]->setObjectName(QStringLiteral("optCycl0"));
    optCycl[1]->setObjectName(QStringLiteral("optCycl1"));

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    place(cmdOK, 5760, 3360, 1140, 360);
    cmdCancel = new QPushButton(QStringLiteral("Отмена"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    place(cmdCancel, 7200, 3360, 1140, 360);

    // Each group in its own frame, each with its own single selection; the
    // groups start with no option selected.
    auto* typeGroup = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) typeGroup->addButton(optType[i], i);
    auto* cyclGroup = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) cyclGroup->addButton(optCycl[i], i);
    connect(typeGroup, &QButtonGroup::idClicked, this, &frmChangeTask::optType_Click);
    connect(cyclGroup, &QButtonGroup::idClicked, this, &frmChangeTask::optCycl_Click);

    connect(txtDate, &QLineEdit::textChanged, this, &frmChangeTask::txtDate_Change);
    connect(txtTime, &QLineEdit::textChanged, this, &frmChangeTask::txtTime_Change);
    connect(txtFreq, &QLineEdit::textChanged, this, &frmChangeTask::txtFreq_Change);
    connect(txtText, &QPlainTextEdit::textChanged, this, &frmChangeTask::txtText_Change);
    connect(txtRuna, &QLineEdit::textChanged, this, &frmChangeTask::txtRuna_Change);
    connect(cmdOK, &QPushButton::clicked, this, &frmChangeTask::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmChangeTask::cmdCancel_Click);

    // Key and focus events of the boxes with handlers of their own.
    for (QObject* o : {static_cast<QObject*>(txtDate), static_cast<QObject*>(txtTime),
                       static_cast<QObject*>(txtFreq), static_cast<QObject*>(cmbWday),
                       static_cast<QObject*>(cmbWday->lineEdit())})
        o->installEventFilter(this);
    // Mouse presses on the other controls: a press that would take the focus
    // out of the weekday box runs its lookup first.
    for (QWidget* w : {static_cast<QWidget*>(txtDate), static_cast<QWidget*>(txtTime),
                       static_cast<QWidget*>(txtFreq), txtText->viewport(),
                       static_cast<QWidget*>(txtRuna), static_cast<QWidget*>(optCycl[0]),
                       static_cast<QWidget*>(optCycl[1]), static_cast<QWidget*>(optType[0]),
                       static_cast<QWidget*>(optType[1]), static_cast<QWidget*>(optType[2]),
                       static_cast<QWidget*>(optType[3]), static_cast<QWidget*>(cmdOK)})
        w->installEventFilter(this);

    fitCaptions(tpp);

    const QWidget* order[] = {txtDate,    txtTime,    cmbWday,    txtFreq,    txtText,
                              txtRuna,    optCycl[1], optCycl[0], optType[0], optType[1],
                              optType[2], optType[3], cmdOK,      cmdCancel};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));
}

// The twips grid was drawn for a narrower font than ours: an option whose
// caption needs more room than the grid gives widens to its caption, as far as
// its frame allows. The interval box beside the periodic option gives up that
// room and keeps its right edge, so the positions of the grid stay.
void frmChangeTask::fitCaptions(double tpp) {
    const int margin = twipsToPixels(120, tpp);
    const int minFreqWidth = twipsToPixels(600, tpp);
    auto fit = [&](QRadioButton* o) {
        const int need = o->sizeHint().width();
        if (need <= o->width()) return;
        int limit = o->parentWidget()->width() - margin;
        if (o == optCycl[0]) limit = txtFreq->x() + txtFreq->width() - minFreqWidth;
        o->resize(std::max(o->width(), std::min(need, limit - o->x())), o->height());
    };
    for (QRadioButton* o : optType) fit(o);
    for (QRadioButton* o : optCycl) fit(o);
    const int freqLeft = optCycl[0]->x() + optCycl[0]->width();
    if (freqLeft > txtFreq->x()) {
        const int right = txtFreq->x() + txtFreq->width();
        txtFreq->setGeometry(freqLeft, txtFreq->y(), right - freqLeft, txtFreq->height());
    }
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
    // A type code without an option (negative) selects none.
    if (type >= 0 && type <= 3) optType[static_cast<std::size_t>(type)]->setChecked(true);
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
    txtRuna->setText(task_->RUNA_());
    loading_ = false;
    RefreshControls();
}

void frmChangeTask::RefreshControls() {
    if (!loaded_) {
        Form_Load();
        return;
    }
    bool ok = true;
    cmbWday->setEnabled(task_->TYPE_() == TypeOnWeekday);
    const std::int16_t type = task_->TYPE_();
    if (type != TypeFromDate && type != TypeOnDate) {
        txtDate->setEnabled(false);
    } else {
        txtDate->setEnabled(true);
        const QString date = task_->DATE_();
        if (date.isEmpty() || !acceptsDateText(date)) ok = false;
    }
    if (task_->CYCL_() != CyclePeriodic) {
        txtFreq->setEnabled(false);
    } else {
        txtFreq->setEnabled(true);
        if (task_->FREQ_() == 0) ok = false;
    }
    cmdOK->setEnabled(ok);
}

void frmChangeTask::optType_Click(int index) {
    task_->TYPE_(static_cast<std::int16_t>(index));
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
    task_->TEXT_(programLineBreaks(txtText->toPlainText()));
    RefreshControls();
}

void frmChangeTask::txtRuna_Change() {
    if (loading_) return;
    task_->RUNA_(txtRuna->text());
    RefreshControls();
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
    // Enter, or a click that the weekday lookup refused, leaves the focus in
    // the weekday box: a name chosen there is stored before the dialog ends,
    // and a text that names no weekday keeps the dialog open.
    if (cmbWday->isEnabled() && inWeekdayBox(QApplication::focusWidget())) {
        bool cancel = false;
        cmbWday_Validate(cancel);
        if (cancel) return;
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

std::array<QWidget*, 14> frmChangeTask::tabOrder() const {
    return {txtDate,    txtTime,    cmbWday,    txtFreq,    txtText,    txtRuna, optCycl[1],
            optCycl[0], optType[0], optType[1], optType[2], optType[3], cmdOK,   cmdCancel};
}

// Tab and Backtab walk the tab order, skipping disabled controls. A group of
// options is one stop: at its selected option, or at the first one met when
// none is selected.
bool frmChangeTask::focusNextPrevChild(bool next) {
    const std::array<QWidget*, 14> order = tabOrder();
    const QWidget* current = QApplication::focusWidget();
    const int n = static_cast<int>(order.size());
    int at = -1;
    for (int i = 0; i < n; ++i) {
        const QWidget* w = order[static_cast<std::size_t>(i)];
        if (current == w || w->isAncestorOf(current)) at = i;
    }
    if (at < 0) return QDialog::focusNextPrevChild(next);
    // The options of one group; empty for any other control.
    auto groupOf = [this](const QWidget* w) -> std::vector<const QRadioButton*> {
        for (const QRadioButton* o : optType)
            if (o == w) return {optType.begin(), optType.end()};
        for (const QRadioButton* o : optCycl)
            if (o == w) return {optCycl.begin(), optCycl.end()};
        return {};
    };
    const std::vector<const QRadioButton*> fromGroup = groupOf(current);
    for (int step = 1; step < n; ++step) {
        const int j = ((next ? at + step : at - step) % n + n) % n;
        QWidget* w = order[static_cast<std::size_t>(j)];
        if (!w->isEnabled() || !w->isVisible()) continue;
        const std::vector<const QRadioButton*> group = groupOf(w);
        if (!group.empty()) {
            if (group == fromGroup) continue;
            const auto checked = std::find_if(group.begin(), group.end(), [](auto* o) {
                return o->isChecked() && o->isEnabled();
            });
            if (checked != group.end() && *checked != w) continue;
        }
        w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return true;
}

bool frmChangeTask::inWeekdayBox(const QWidget* w) const {
    return w != nullptr && (w == cmbWday || cmbWday->isAncestorOf(w));
}

// The lookup guards a focus change from the weekday box to another control of
// this dialog. Cancel ends the dialog without it; a change of window (the
// box's own list, another program) is no focus change within the dialog.
bool frmChangeTask::weekdayGuardApplies(const QWidget* target) const {
    return target != nullptr && target->window() == this && !inWeekdayBox(target) &&
           target != cmdCancel && cmbWday->isEnabled() && inWeekdayBox(QApplication::focusWidget());
}

void frmChangeTask::focusChanged(QWidget* old, QWidget* now) {
    if (guarding_ || !inWeekdayBox(old) || now == nullptr || now->window() != this ||
        inWeekdayBox(now) || now == cmdCancel || !cmbWday->isEnabled())
        return;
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
