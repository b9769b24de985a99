// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/frmrepeat.h"

#include "platform/clock.h"
#include "tasks/repeatrule.h"
#include "ui/pictures.h"
#include "words/rulewords.h"
#include "words/wording.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStringBuilder>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

namespace {

// Turns a repeat rule's text into controls and back, showing after each change the rule in words,
// its next firings and their warnings. Form_Load reads the rule into form_, showForm puts form_
// into the controls, and RefreshControls derives the rest. A change to a rule control goes the
// other way: its handler calls formChanged, which reads the controls into form_, makes rule_ from
// it and refreshes. Exception dates bypass form_ and live only in the list. Form_Load must run
// before the dialog is shown, because the constructor only builds and connects the controls.
constexpr int FiringsShown = 5;

// The words around the interval box: "Каждые [2] недели", "Каждый [1] день".
struct IntervalWords {
    QString every;
    QString unit;
};

// Picks both words by the number and the unit's gender: 1 week gives "&Каждую" and "неделю", 2
// weeks give "&Каждые" and "недели". The table's rows must stay in the order of RepeatForm::Unit,
// because the unit's value is the row index and is not range-checked.
IntervalWords intervalWords(RepeatForm::Unit unit, int n) {
    struct Unit {
        bool feminine;
        const char16_t* forms[3];
    };
    static const Unit units[] = {
        {false, {u"день", u"дня", u"дней"}},
        {true, {u"неделю", u"недели", u"недель"}},
        {false, {u"месяц", u"месяца", u"месяцев"}},
        {false, {u"год", u"года", u"лет"}},
    };
    const Unit& u = units[static_cast<std::size_t>(unit)];
    // Each form carries the ampersand because RefreshControls replaces the label's whole text; a
    // form without it would lose the label's keyboard shortcut.
    const QString every =
        pluralWord(n, u.feminine ? u"&Каждую" : u"&Каждый", u"&Каждые", u"&Каждые");
    return {every, pluralWord(n, u.forms[0], u.forms[1], u.forms[2])};
}

QString firingText(DateTime t) {
    return momentText(t);
}

// The positions of the n-th weekday choice, in the box's order.
constexpr int positions[] = {1, 2, 3, 4, 5, -1};

// Monday comes first, so an entry's index plus one is the form's positionWeekday. The names also
// serve as the accessible names of the abbreviated weekday boxes.
const char* const fullWeekdayNames[] = {"Понедельник", "Вторник", "Среда",      "Четверг",
                                        "Пятница",     "Суббота", "Воскресенье"};

}  // namespace

// The clock and the gaps are kept as references, so both must outlive the dialog.
frmRepeat::frmRepeat(const Clock& clock, const ClockGaps& gaps, QWidget* parent)
    : QDialog(parent), clock_(clock), gaps_(gaps) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Повторение"));
    setWindowIcon(programIcon());
    buildControls();
    // Handlers are connected only after all controls exist. Setting a range can already change a
    // spin box's value, and a handler run then would read controls that have not been created.
    connectHandlers();
}

// The calls follow the order from top to bottom on screen, since each one appends its part to the
// same layout. The tab order comes last because it names controls from all of the parts.
void frmRepeat::buildControls() {
    auto* top = new QVBoxLayout(this);
    buildRhythm(top);
    buildWeekdays(top);
    buildMonthDay(top);
    buildEnd(top);
    buildExceptions(top);
    buildRuleText(top);
    buildButtons(top);
    // The dialog follows the size its contents ask for, so it grows and shrinks as the words,
    // firings and warnings change, and the user cannot resize it.
    top->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(460);
    setReadingTabOrder();
}

// The rhythm: "Повторять [по неделям]  Каждые [2] недели".
void frmRepeat::buildRhythm(QVBoxLayout* top) {
    auto* rhythm = new QHBoxLayout;
    lblFreq = new QLabel(QStringLiteral("Повто&рять:"), this);
    cmbFreq = new QComboBox(this);
    cmbFreq->setObjectName(QStringLiteral("cmbFreq"));
    // The items stand in the order of RepeatForm::Unit, because the index is cast to the unit and
    // back.
    cmbFreq->addItems({QStringLiteral("по дням"), QStringLiteral("по неделям"),
                       QStringLiteral("по месяцам"), QStringLiteral("по годам")});
    lblFreq->setBuddy(cmbFreq);
    // This text and the empty unit label are placeholders until RefreshControls writes the words
    // that fit the number and the unit.
    lblInterval = new QLabel(QStringLiteral("&Каждую"), this);
    spnInterval = new QSpinBox(this);
    spnInterval->setObjectName(QStringLiteral("spnInterval"));
    spnInterval->setRange(1, 999);
    lblInterval->setBuddy(spnInterval);
    lblUnit = new QLabel(this);
    lblUnit->setObjectName(QStringLiteral("lblUnit"));
    rhythm->addWidget(lblFreq);
    rhythm->addWidget(cmbFreq);
    rhythm->addSpacing(12);
    rhythm->addWidget(lblInterval);
    rhythm->addWidget(spnInterval);
    rhythm->addWidget(lblUnit);
    rhythm->addStretch();
    top->addLayout(rhythm);
}

void frmRepeat::buildWeekdays(QVBoxLayout* top) {
    fraWeekdays = new QGroupBox(QStringLiteral("Дни &недели"), this);
    auto* days = new QHBoxLayout(fraWeekdays);
    static const char* const shortNames[] = {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"};
    for (std::size_t i = 0; i < 7; ++i) {
        chkWeekday[i] = new QCheckBox(QString::fromUtf8(shortNames[i]), fraWeekdays);
        chkWeekday[i]->setObjectName(QStringLiteral("chkWeekday%1").arg(i));
        chkWeekday[i]->setAccessibleName(QString::fromUtf8(fullWeekdayNames[i]));
        days->addWidget(chkWeekday[i]);
    }
    top->addWidget(fraWeekdays);
}

// The three options stand in the order of RepeatForm::MonthDay, and showForm and formChanged cast
// between an option's index and that enum. Reordering them would change the meaning of the choice
// without any compile error.
void frmRepeat::buildMonthDay(QVBoxLayout* top) {
    fraMonthDay = new QGroupBox(QStringLiteral("День &месяца"), this);
    auto* monthDay = new QGridLayout(fraMonthDay);
    optMonthDay[0] = new QRadioButton(QStringLiteral("&числа"), fraMonthDay);
    spnDayNumber = new QSpinBox(fraMonthDay);
    spnDayNumber->setObjectName(QStringLiteral("spnDayNumber"));
    spnDayNumber->setRange(1, 31);
    spnDayNumber->setAccessibleName(QStringLiteral("Число месяца"));
    optMonthDay[1] = new QRadioButton(QStringLiteral("в &последний день"), fraMonthDay);
    optMonthDay[2] = new QRadioButton(QStringLiteral("&в"), fraMonthDay);
    cmbPosition = new QComboBox(fraMonthDay);
    cmbPosition->setObjectName(QStringLiteral("cmbPosition"));
    // The order must match the positions array: the first five items stand for 1 to 5 and the
    // sixth for -1.
    cmbPosition->addItems({QStringLiteral("первый"), QStringLiteral("второй"),
                           QStringLiteral("третий"), QStringLiteral("четвёртый"),
                           QStringLiteral("пятый"), QStringLiteral("последний")});
    cmbPosition->setAccessibleName(QStringLiteral("Который по счёту"));
    cmbPositionWeekday = new QComboBox(fraMonthDay);
    cmbPositionWeekday->setObjectName(QStringLiteral("cmbPositionWeekday"));
    for (const char* name : fullWeekdayNames)
        cmbPositionWeekday->addItem(QString::fromUtf8(name).toLower());
    cmbPositionWeekday->setAccessibleName(QStringLiteral("День недели"));
    for (std::size_t i = 0; i < 3; ++i)
        optMonthDay[i]->setObjectName(QStringLiteral("optMonthDay%1").arg(i));
    // The number box stands before its option ("[15] числа"): the option
    // still comes first for Tab.
    monthDay->addWidget(spnDayNumber, 0, 0);
    monthDay->addWidget(optMonthDay[0], 0, 1);
    monthDay->addWidget(optMonthDay[1], 1, 0, 1, 2);
    auto* nth = new QHBoxLayout;
    nth->addWidget(optMonthDay[2]);
    nth->addWidget(cmbPosition);
    nth->addWidget(cmbPositionWeekday);
    nth->addStretch();
    monthDay->addLayout(nth, 2, 0, 1, 3);
    monthDay->setColumnStretch(2, 1);
    buildMonth(monthDay);
    top->addWidget(fraMonthDay);
}

// The month of a yearly rule, in the last row of the day-of-month box.
void frmRepeat::buildMonth(QGridLayout* monthDay) {
    auto* months = new QHBoxLayout;
    lblMonth = new QLabel(QStringLiteral("Месяц &года:"), fraMonthDay);
    cmbMonth = new QComboBox(fraMonthDay);
    cmbMonth->setObjectName(QStringLiteral("cmbMonth"));
    // Month m sits at index m - 1, and the form counts months from 1, so showForm subtracts one
    // and formChanged adds it back.
    for (int m = 1; m <= 12; ++m) cmbMonth->addItem(monthName(m, MonthCase::Nominative));
    lblMonth->setBuddy(cmbMonth);
    months->addWidget(lblMonth);
    months->addWidget(cmbMonth);
    months->addStretch();
    monthDay->addLayout(months, 3, 0, 1, 3);
}

// As with the day of the month, the options' indexes are the values of RepeatForm::End: never,
// until a date, a number of times.
void frmRepeat::buildEnd(QVBoxLayout* top) {
    fraEnd = new QGroupBox(QStringLiteral("&Окончание"), this);
    auto* end = new QGridLayout(fraEnd);
    optEnd[0] = new QRadioButton(QStringLiteral("н&икогда"), fraEnd);
    optEnd[1] = new QRadioButton(QStringLiteral("до &даты:"), fraEnd);
    optEnd[2] = new QRadioButton(QStringLiteral("&сколько раз:"), fraEnd);
    for (std::size_t i = 0; i < 3; ++i) optEnd[i]->setObjectName(QStringLiteral("optEnd%1").arg(i));
    txtUntil = new QLineEdit(fraEnd);
    txtUntil->setObjectName(QStringLiteral("txtUntil"));
    txtUntil->setAccessibleName(QStringLiteral("Дата окончания"));
    spnCount = new QSpinBox(fraEnd);
    spnCount->setObjectName(QStringLiteral("spnCount"));
    spnCount->setRange(1, 9999);
    spnCount->setAccessibleName(QStringLiteral("Число срабатываний"));
    end->addWidget(optEnd[0], 0, 0);
    end->addWidget(optEnd[1], 1, 0);
    end->addWidget(txtUntil, 1, 1);
    end->addWidget(optEnd[2], 2, 0);
    end->addWidget(spnCount, 2, 1);
    end->setColumnStretch(2, 1);
    top->addWidget(fraEnd);
}

void frmRepeat::buildExceptions(QVBoxLayout* top) {
    auto* exceptions = new QGridLayout;
    lblExceptions = new QLabel(QStringLiteral("Искл&ючения:"), this);
    lstExceptions = new QListWidget(this);
    lstExceptions->setObjectName(QStringLiteral("lstExceptions"));
    lstExceptions->setAccessibleName(QStringLiteral("Исключения"));
    lstExceptions->setMaximumHeight(72);
    lblExceptions->setBuddy(lstExceptions);
    txtException = new QLineEdit(this);
    txtException->setObjectName(QStringLiteral("txtException"));
    txtException->setAccessibleName(QStringLiteral("Дата исключения"));
    txtException->setPlaceholderText(QStringLiteral("дд.мм.гггг"));
    cmdAddException = new QPushButton(QStringLiteral("Доб&авить"), this);
    cmdAddException->setObjectName(QStringLiteral("cmdAddException"));
    cmdRemoveException = new QPushButton(QStringLiteral("&Убрать"), this);
    cmdRemoveException->setObjectName(QStringLiteral("cmdRemoveException"));
    // Push buttons in a dialog are auto-default and would take the default role from OK whenever
    // they got the focus.
    cmdAddException->setAutoDefault(false);
    cmdRemoveException->setAutoDefault(false);
    exceptions->addWidget(lblExceptions, 0, 0);
    exceptions->addWidget(lstExceptions, 1, 0, 3, 1);
    exceptions->addWidget(txtException, 1, 1);
    exceptions->addWidget(cmdAddException, 2, 1);
    exceptions->addWidget(cmdRemoveException, 3, 1);
    top->addLayout(exceptions);
    lblExceptionsNote = new QLabel(this);
    lblExceptionsNote->setObjectName(QStringLiteral("lblExceptionsNote"));
    lblExceptionsNote->setWordWrap(true);
    // The note quotes the task's own text; plain format shows any markup in it literally instead
    // of rendering it.
    lblExceptionsNote->setTextFormat(Qt::PlainText);
    lblExceptionsNote->hide();
    top->addWidget(lblExceptionsNote);
}

// The rule's text, its words and the next firings with their warnings.
void frmRepeat::buildRuleText(QVBoxLayout* top) {
    auto* rule = new QHBoxLayout;
    lblRule = new QLabel(QStringLiteral("&Текст правила:"), this);
    txtRule = new QLineEdit(this);
    txtRule->setObjectName(QStringLiteral("txtRule"));
    // Read-only rather than disabled, so the text can still be focused, selected and copied. It is
    // output only: RefreshControls writes it and nothing reads it back.
    txtRule->setReadOnly(true);
    txtRule->setAccessibleName(QStringLiteral("Текст правила"));
    lblRule->setBuddy(txtRule);
    rule->addWidget(lblRule);
    rule->addWidget(txtRule, 1);
    top->addLayout(rule);

    lblWords = new QLabel(this);
    lblWords->setObjectName(QStringLiteral("lblWords"));
    lblWords->setWordWrap(true);
    lblWords->setTextFormat(Qt::PlainText);
    QFont bold = lblWords->font();
    bold.setBold(true);
    lblWords->setFont(bold);
    lblNext = new QLabel(this);
    lblNext->setObjectName(QStringLiteral("lblNext"));
    lblNext->setTextFormat(Qt::PlainText);
    lblWarnings = new QLabel(this);
    lblWarnings->setObjectName(QStringLiteral("lblWarnings"));
    lblWarnings->setWordWrap(true);
    lblWarnings->setTextFormat(Qt::PlainText);
    for (QLabel* l : {lblWords, lblNext, lblWarnings})
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(lblWords);
    top->addWidget(lblNext);
    top->addWidget(lblWarnings);
}

void frmRepeat::buildButtons(QVBoxLayout* top) {
    auto* buttons = new QHBoxLayout;
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Отмена"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    top->addLayout(buttons);
}

void frmRepeat::setReadingTabOrder() {
    // The tab order follows the reading order; the number box of "[15]
    // числа" comes after its option.
    QWidget* order[] = {
        cmbFreq,       spnInterval,    chkWeekday[0],  chkWeekday[1],   chkWeekday[2],
        chkWeekday[3], chkWeekday[4],  chkWeekday[5],  chkWeekday[6],   optMonthDay[0],
        spnDayNumber,  optMonthDay[1], optMonthDay[2], cmbPosition,     cmbPositionWeekday,
        cmbMonth,      optEnd[0],      optEnd[1],      txtUntil,        optEnd[2],
        spnCount,      lstExceptions,  txtException,   cmdAddException, cmdRemoveException,
        txtRule,       cmdOK,          cmdCancel};
    // Each call links one neighbouring pair, so the array as a whole is the chain. A new control
    // has to be put into the array at its place, or it falls outside this order.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
}

// The clicked, idClicked and activated signals are not sent when code sets a state or an index,
// but valueChanged and textChanged are. That is why showForm needs the loading_ flag.
void frmRepeat::connectHandlers() {
    auto* monthDayGroup = new QButtonGroup(this);
    auto* endGroup = new QButtonGroup(this);
    // The groups' ids equal the array indexes.
    for (int i = 0; i < 3; ++i) {
        monthDayGroup->addButton(optMonthDay[static_cast<std::size_t>(i)], i);
        endGroup->addButton(optEnd[static_cast<std::size_t>(i)], i);
    }
    connect(monthDayGroup, &QButtonGroup::idClicked, this, &frmRepeat::optMonthDay_Click);
    connect(endGroup, &QButtonGroup::idClicked, this, &frmRepeat::optEnd_Click);
    connect(cmbFreq, &QComboBox::activated, this, &frmRepeat::cmbFreq_Click);
    connect(spnInterval, &QSpinBox::valueChanged, this, &frmRepeat::spnInterval_Change);
    for (int i = 0; i < 7; ++i)
        connect(chkWeekday[static_cast<std::size_t>(i)], &QCheckBox::clicked, this,
                [this, i] { chkWeekday_Click(i); });
    connect(spnDayNumber, &QSpinBox::valueChanged, this, &frmRepeat::spnDayNumber_Change);
    connect(cmbPosition, &QComboBox::activated, this, &frmRepeat::cmbPosition_Click);
    connect(cmbPositionWeekday, &QComboBox::activated, this, &frmRepeat::cmbPositionWeekday_Click);
    connect(cmbMonth, &QComboBox::activated, this, &frmRepeat::cmbMonth_Click);
    connect(txtUntil, &QLineEdit::textChanged, this, &frmRepeat::txtUntil_Change);
    connect(spnCount, &QSpinBox::valueChanged, this, &frmRepeat::spnCount_Change);
    connect(txtException, &QLineEdit::textChanged, this, &frmRepeat::txtException_Change);
    connect(txtException, &QLineEdit::returnPressed, this, &frmRepeat::cmdAddException_Click);
    connect(cmdAddException, &QPushButton::clicked, this, &frmRepeat::cmdAddException_Click);
    connect(cmdRemoveException, &QPushButton::clicked, this, &frmRepeat::cmdRemoveException_Click);
    // The button that removes a date works on the current row, so its enabled state must follow
    // that row.
    connect(lstExceptions, &QListWidget::currentRowChanged, this, [this] { RefreshControls(); });
    connect(cmdOK, &QPushButton::clicked, this, &frmRepeat::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmRepeat::cmdCancel_Click);
}

// Chooses among three cases. An empty rule becomes the rule of the default form for the start; a
// rule that can be read and expressed as a form fills the controls; any other rule stays in rule_
// as text. start_ and rule_ are set first, because the refresh at the end works from them.
void frmRepeat::Form_Load(const QString& rule, const QString& exceptionDates, DateTime start) {
    start_ = start;
    rule_ = rule;
    const RepeatRule read = RepeatRule::read(rule, exceptionDates);
    form_ = defaultForm(start);
    shown_ = true;
    if (rule.trimmed().isEmpty()) {
        rule_ = ruleOfForm(form_);
    } else if (const std::optional<RepeatForm> f =
                   read.ok() ? formOfRule(read.parts(), start) : std::nullopt) {
        form_ = *f;
    } else {
        // form_ keeps the defaults here, so the controls show a starting form that is not the
        // task's rule. The first change to a rule control replaces the kept text with the rule of
        // all the controls, not with an edited version of the old one.
        shown_ = false;
    }
    lstExceptions->clear();
    // The dates as the list keeps them; a text that is no list of dates
    // starts an empty one, and the dialog says so: OK would drop it.
    if (const auto dates = parseExceptionDates(exceptionDates)) {
        for (DateTime d : *dates) lstExceptions->addItem(shortDateText(d));
        lblExceptionsNote->hide();
        lblExceptionsNote->clear();
    } else {
        // The quoted text is cut to 80 characters to keep the note short.
        lblExceptionsNote->setText(
            QStringLiteral("Исключения задачи «%1» — не список дат: они не показаны, и OK "
                           "заменит их датами этого списка.")
                .arg(exceptionDates.left(80)));
        lblExceptionsNote->show();
    }
    showForm();
    RefreshControls();
}

void frmRepeat::showForm() {
    // Setting the spin boxes and the date text sends change signals. Without the flag, the first
    // of them would make formChanged read half-filled controls back into form_, overwriting values
    // not yet shown.
    loading_ = true;
    cmbFreq->setCurrentIndex(static_cast<int>(form_.unit));
    spnInterval->setValue(form_.interval);
    for (std::size_t i = 0; i < 7; ++i) chkWeekday[i]->setChecked(form_.weekdays[i]);
    optMonthDay[static_cast<std::size_t>(form_.monthDay)]->setChecked(true);
    spnDayNumber->setValue(form_.dayNumber);
    const auto at = std::find(std::begin(positions), std::end(positions), form_.position);
    // Turns a position into its index in the box: 3 gives 2, and -1 gives 5, the last item. A
    // value not in the array gives 6, which the remainder turns into 0, the first item.
    cmbPosition->setCurrentIndex(static_cast<int>(at - std::begin(positions)) % 6);
    cmbPositionWeekday->setCurrentIndex(form_.positionWeekday - 1);
    cmbMonth->setCurrentIndex(form_.month - 1);
    optEnd[static_cast<std::size_t>(form_.end)]->setChecked(true);
    txtUntil->setText(shortDateText(form_.until));
    // Set by hand because formChanged returns early while loading_ is on. A bad date typed before
    // a new load would otherwise still count.
    untilValid_ = true;
    spnCount->setValue(form_.count);
    loading_ = false;
}

// Reads all the rule's controls, whichever one changed, so form_ always matches the whole dialog
// and the handlers need no logic of their own.
void frmRepeat::formChanged() {
    if (loading_) return;
    form_.unit = static_cast<RepeatForm::Unit>(cmbFreq->currentIndex());
    form_.interval = spnInterval->value();
    for (std::size_t i = 0; i < 7; ++i) form_.weekdays[i] = chkWeekday[i]->isChecked();
    for (std::size_t i = 0; i < 3; ++i)
        if (optMonthDay[i]->isChecked()) form_.monthDay = static_cast<RepeatForm::MonthDay>(i);
    form_.dayNumber = spnDayNumber->value();
    // The reverse of the lookup in showForm: index 5 gives -1. The clamp keeps an index of -1,
    // meaning no selection, from reading outside the array.
    form_.position = positions[std::clamp(cmbPosition->currentIndex(), 0, 5)];
    form_.positionWeekday = cmbPositionWeekday->currentIndex() + 1;
    form_.month = cmbMonth->currentIndex() + 1;
    for (std::size_t i = 0; i < 3; ++i)
        if (optEnd[i]->isChecked()) form_.end = static_cast<RepeatForm::End>(i);
    // Text that is not a date leaves the last good date in form_.until and only clears
    // untilValid_. So the rule text stays well formed while the user is typing, and
    // RefreshControls keeps OK off as long as this kind of end is chosen.
    const std::optional<DateTime> until = parseDateText(txtUntil->text());
    untilValid_ = until.has_value();
    if (until) form_.until = until->datePart();
    form_.count = spnCount->value();
    // From now on the controls are the rule.
    shown_ = true;
    rule_ = ruleOfForm(form_);
    RefreshControls();
}

void frmRepeat::cmbFreq_Click() {
    formChanged();
}
void frmRepeat::spnInterval_Change() {
    formChanged();
}
// The index is not needed, because formChanged reads all seven boxes.
void frmRepeat::chkWeekday_Click(int) {
    formChanged();
}
void frmRepeat::optMonthDay_Click(int) {
    formChanged();
}
void frmRepeat::spnDayNumber_Change() {
    formChanged();
}
void frmRepeat::cmbPosition_Click() {
    formChanged();
}
void frmRepeat::cmbPositionWeekday_Click() {
    formChanged();
}
void frmRepeat::cmbMonth_Click() {
    formChanged();
}
void frmRepeat::optEnd_Click(int) {
    formChanged();
}
void frmRepeat::txtUntil_Change() {
    formChanged();
}
void frmRepeat::spnCount_Change() {
    formChanged();
}

// Only refreshes, because a half-typed exception date is not part of the rule. Going through
// formChanged here would replace a rule kept as text.
void frmRepeat::txtException_Change() {
    RefreshControls();
}

// Enter in the date box also leads here without passing through the button, so the text is checked
// again and not left to the button's enabled state.
void frmRepeat::cmdAddException_Click() {
    const std::optional<DateTime> d = parseDateText(txtException->text());
    if (!d || d->datePart().days() == 0) return;
    std::vector<DateTime> dates = exceptionDates();
    dates.push_back(d->datePart());
    // Sorting must come first, since unique drops only neighbouring duplicates: days 5, 3, 5
    // become 3, 5, 5 and then 3, 5. Adding a date already in the list therefore changes nothing
    // but its order.
    std::sort(dates.begin(), dates.end());
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
    lstExceptions->clear();
    for (DateTime x : dates) lstExceptions->addItem(shortDateText(x));
    txtException->clear();
    RefreshControls();
}

void frmRepeat::cmdRemoveException_Click() {
    const int row = lstExceptions->currentRow();
    if (row < 0) return;
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete lstExceptions->takeItem(row);
    RefreshControls();
}

// The list's texts are the only store of the dates, so parseDateText must be able to read what
// shortDateText writes. An item it could not read would be left out of the result.
std::vector<DateTime> frmRepeat::exceptionDates() const {
    std::vector<DateTime> dates;
    for (int i = 0; i < lstExceptions->count(); ++i) {
        if (const auto d = parseDateText(lstExceptions->item(i)->text())) dates.push_back(*d);
    }
    return dates;
}

QString frmRepeat::exceptionDatesText() const {
    // The qualifier is needed: the member of the same name hides the free function inside the
    // class.
    return velmora::exceptionDatesText(exceptionDates());
}

// Recomputes everything derived from the current state: labels, enabled controls, rule text,
// words, firings, warnings and OK. It leaves the rule's own controls at their values, so it can be
// called after any change without setting off their handlers.
void frmRepeat::RefreshControls() {
    const RepeatForm::Unit unit = static_cast<RepeatForm::Unit>(cmbFreq->currentIndex());
    const IntervalWords words = intervalWords(unit, spnInterval->value());
    lblInterval->setText(words.every);
    lblUnit->setText(words.unit);
    // Days and weeks use the weekday boxes, months and years the day of the month; just one of the
    // two frames is enabled at a time.
    const bool byWeekday = unit == RepeatForm::Unit::Days || unit == RepeatForm::Unit::Weeks;
    fraWeekdays->setEnabled(byWeekday);
    fraMonthDay->setEnabled(!byWeekday);
    lblMonth->setEnabled(unit == RepeatForm::Unit::Years);
    cmbMonth->setEnabled(unit == RepeatForm::Unit::Years);
    spnDayNumber->setEnabled(optMonthDay[0]->isChecked());
    cmbPosition->setEnabled(optMonthDay[2]->isChecked());
    cmbPositionWeekday->setEnabled(optMonthDay[2]->isChecked());
    txtUntil->setEnabled(optEnd[1]->isChecked());
    spnCount->setEnabled(optEnd[2]->isChecked());
    cmdAddException->setEnabled(parseDateText(txtException->text()).has_value());
    cmdRemoveException->setEnabled(lstExceptions->currentRow() >= 0);

    txtRule->setText(rule_);
    const std::vector<DateTime> excepted = exceptionDates();
    // The rule is read again with the dates now in the list, so an exception just added or removed
    // shows at once in the firings.
    const RepeatRule read = RepeatRule::read(rule_, velmora::exceptionDatesText(excepted));
    QString said = ruleWords(rule_, start_, excepted);
    if (!read.ok()) {
        // The reason for the failure replaces the words, while the remark about a kept rule is
        // added after them.
        said = QStringLiteral("Правило не читается: ") % read.error();
    } else if (!shown_) {
        said += QStringLiteral(
            "\nЭто правило не выразить полями выше; оно остаётся как есть, "
            "пока их не изменить.");
    }
    lblWords->setText(said);
    // The search starts at the later of now and the start. For a task that began on 1 March, on 10
    // March it starts from the 10th; for a task still in the future, from its start.
    const DateTime from = std::max(clock_.now(), start_);
    const std::vector<DateTime> firings = read.occurrences(start_, from, FiringsShown);
    QStringList next;
    for (DateTime t : firings) next << firingText(t);
    lblNext->setText(firings.empty() ? QStringLiteral("Ближайших срабатываний нет.")
                                     : QStringLiteral("Ближайшие срабатывания:\n") %
                                           next.join(QLatin1Char('\n')));
    const QStringList warnings = ruleWarnings(rule_, start_, from, firings, gaps_);
    lblWarnings->setText(warnings.join(QLatin1Char('\n')));
    // A hidden label takes no room in the layout, so the dialog shrinks when there is nothing to
    // warn about.
    lblWarnings->setVisible(!warnings.isEmpty());

    // A rule kept as text is not judged by the form, which holds only defaults then. Otherwise the
    // form must be complete, and the end date must be readable if the rule ends by date; a bad
    // date beside another choice of end does not matter.
    const bool complete =
        !shown_ || (formComplete(form_) && (form_.end != RepeatForm::End::Until || untilValid_));
    cmdOK->setEnabled(read.ok() && complete);
}

void frmRepeat::cmdOK_Click() {
    // The method is public and can be called without a click, so it refuses whenever
    // RefreshControls has switched the button off.
    if (!cmdOK->isEnabled()) return;
    // Set before done, which ends the modal loop and returns control to the caller that reads the
    // flag.
    OK = true;
    done(QDialog::Accepted);
}

// Nothing is rolled back: rule_ and the list still hold the edits, so the caller must look at the
// result before reading them.
void frmRepeat::cmdCancel_Click() {
    OK = false;
    done(QDialog::Rejected);
}

}  // namespace velmora
