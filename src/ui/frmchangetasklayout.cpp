// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's controls: what they are, where they stand (one table, in
// twips) and the order Tab walks them. The load step, the refresh and the
// handlers are in frmchangetask.cpp.
#include "platform/qt/screenmetrics.h"
#include "platform/twips.h"
#include "ui/frmchangetask.h"

#include "tasks/taskoptions.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>
#include <limits>
#include <vector>

namespace velmora {

namespace {

// A text box without a length limit.
QLineEdit* textBox(QWidget* parent, const char* name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setMaxLength(std::numeric_limits<int>::max());
    return box;
}

QLabel* label(QWidget* parent, const QString& caption) {
    auto* l = new QLabel(caption, parent);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

QRadioButton* option(QWidget* parent, const char* name, const QString& caption) {
    auto* o = new QRadioButton(caption, parent);
    o->setObjectName(QLatin1String(name));
    return o;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

}  // namespace

void frmChangeTask::buildControls() {
    fraWhen = new QGroupBox(this);
    lblDate = label(fraWhen, QStringLiteral("&Дата:"));
    txtDate = textBox(fraWhen, "txtDate");
    lblTime = label(fraWhen, QStringLiteral("&Время:"));
    txtTime = textBox(fraWhen, "txtTime");
    lblWday = label(fraWhen, QStringLiteral("День &недели"));
    lblWday->setWordWrap(true);
    cmbWday = new QComboBox(fraWhen);
    cmbWday->setObjectName(QStringLiteral("cmbWday"));
    cmbWday->setEditable(true);
    cmbWday->setInsertPolicy(QComboBox::NoInsert);
    cmbWday->setCompleter(nullptr);
    cmbWday->lineEdit()->setMaxLength(std::numeric_limits<int>::max());

    fraCycl = new QGroupBox(QStringLiteral("&Повторять"), this);
    optCycl[1] = option(fraCycl, "optCycl1", QStringLiteral("&Один раз"));
    optCycl[0] = option(fraCycl, "optCycl0", QStringLiteral("Постоянно, &интервал (мин):"));
    txtFreq = textBox(fraCycl, "txtFreq");

    fraActions = new QGroupBox(QStringLiteral("Д&ействия"), this);
    lblText = label(fraActions, QStringLiteral("Вывести &сообщение:"));
    txtText = new QPlainTextEdit(fraActions);
    txtText->setObjectName(QStringLiteral("txtText"));
    txtText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txtText->setTabChangesFocus(true);
    lblRuna = label(fraActions, QStringLiteral("&Запустить программу:"));
    txtRuna = textBox(fraActions, "txtRuna");
    // Every letter of its caption is another control's: it is reached by Tab.
    chkSound = new QCheckBox(QStringLiteral("Со звуком"), fraActions);
    chkSound->setObjectName(QStringLiteral("chkSound"));
    lblAhead = label(fraActions, QStringLiteral("Напо&мнить заранее за"));
    txtAhead = new QSpinBox(fraActions);
    txtAhead->setObjectName(QStringLiteral("txtAhead"));
    txtAhead->setRange(0, TaskOptions::MaxAheadMinutes);
    txtAhead->setSuffix(QStringLiteral(" мин."));
    // The frame has no room left for two more options: a small dialog holds them.
    cmdReminder = button(fraActions, "cmdReminder", QStringLiteral("Ва&жное, повтор…"));

    chkWake = new QCheckBox(QStringLiteral("Разбудить компьютер"), this);
    chkWake->setObjectName(QStringLiteral("chkWake"));
    lblWake = new QLabel(this);
    lblWake->setObjectName(QStringLiteral("lblWake"));
    lblWake->setVisible(false);

    lblHeld = new QLabel(this);
    lblHeld->setObjectName(QStringLiteral("lblHeld"));
    lblHeld->setWordWrap(true);
    lblHeld->setVisible(false);
    cmdAllow = button(this, "cmdAllow", QStringLiteral("Разре&шить запуск на этом компьютере"));
    cmdAllow->setAutoDefault(false);
    cmdAllow->setVisible(false);

    fraType = new QGroupBox(QStringLiteral("&Тип"), this);
    optType[0] = option(fraType, "optType0", QStringLiteral("В оп&ределенную дату"));
    optType[1] = option(fraType, "optType1", QStringLiteral("По определенным дням неде&ли"));
    optType[2] = option(fraType, "optType2", QStringLiteral("&Каждый день"));
    optType[3] = option(fraType, "optType3", QStringLiteral("Н&ачиная с даты"));
    optType[4] = option(fraType, "optType4", QStringLiteral("По правил&у"));
    // No letter is left for the button: Tab reaches it right after the option.
    cmdRule = button(fraType, "cmdRule", QStringLiteral("Правило…"));
    cmdRule->setAutoDefault(false);

    cmdOK = button(this, "cmdOK", QStringLiteral("OK"));
    cmdOK->setDefault(true);
    cmdCancel = button(this, "cmdCancel", QStringLiteral("Отмена"));

    // Alt and the underlined letter of a label, an option or a frame moves
    // the focus there (one letter each; OK and Отмена keep Enter and Esc).
    // A label leads to its box and names it for a screen reader: the weekday
    // box by that relation alone, as its own name is the weekday it shows.
    lblDate->setBuddy(txtDate);
    lblTime->setBuddy(txtTime);
    lblWday->setBuddy(cmbWday);
    lblText->setBuddy(txtText);
    lblRuna->setBuddy(txtRuna);
    lblAhead->setBuddy(txtAhead);
    fraWhen->setAccessibleName(QStringLiteral("Дата и время"));
    txtDate->setAccessibleName(QStringLiteral("Дата"));
    txtTime->setAccessibleName(QStringLiteral("Время"));
    cmbWday->setAccessibleName(QStringLiteral("День недели"));
    cmbWday->lineEdit()->setAccessibleName(QStringLiteral("День недели"));
    txtFreq->setAccessibleName(QStringLiteral("Интервал, минут"));
    txtText->setAccessibleName(QStringLiteral("Сообщение"));
    txtRuna->setAccessibleName(QStringLiteral("Программа"));
    cmdAllow->setAccessibleName(QStringLiteral("Разрешить запуск на этом компьютере"));
    txtAhead->setAccessibleName(QStringLiteral("Напомнить заранее, минут"));
    cmdRule->setAccessibleName(QStringLiteral("Правило повторения"));

    // Each group in its own frame, each with its own single selection; the
    // groups start with no option selected.
    typeGroup_ = new QButtonGroup(this);
    for (int i = 0; i < 5; ++i) typeGroup_->addButton(optType[static_cast<std::size_t>(i)], i);
    cyclGroup_ = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) cyclGroup_->addButton(optCycl[static_cast<std::size_t>(i)], i);

    // Left, top, width, height in twips: the frames and buttons within the
    // client area, every other control within its frame.
    struct Place {
        QWidget* control;
        int left, top, width, height;
    };
    const Place grid[] = {
        {fraWhen, 120, 120, 4000, 972},     {lblDate, 120, 240, 1092, 252},
        {txtDate, 840, 240, 1212, 288},     {lblTime, 2160, 240, 732, 252},
        {txtTime, 2880, 240, 972, 288},     {lblWday, 120, 480, 972, 372},
        {cmbWday, 840, 600, 3012, 288},     {fraCycl, 4200, 120, 4000, 972},
        {optCycl[1], 120, 240, 1092, 252},  {optCycl[0], 120, 600, 2532, 252},
        {txtFreq, 2760, 600, 1092, 288},    {fraActions, 120, 1080, 4000, 3012},
        {lblText, 120, 240, 3732, 252},     {txtText, 120, 600, 3732, 852},
        {lblRuna, 120, 1560, 3732, 252},    {txtRuna, 120, 1920, 3732, 288},
        {lblAhead, 120, 2316, 2160, 252},   {txtAhead, 2280, 2280, 1572, 288},
        {chkSound, 120, 2640, 1572, 252},   {cmdReminder, 1812, 2592, 2040, 336},
        {fraType, 4200, 1080, 4000, 2052},  {optType[0], 120, 240, 3012, 252},
        {optType[1], 120, 600, 3012, 252},  {optType[2], 120, 960, 3012, 252},
        {optType[3], 120, 1320, 2892, 252}, {optType[4], 120, 1680, 1692, 252},
        {cmdRule, 2280, 1620, 1572, 336},   {chkWake, 4320, 3180, 3880, 252},
        {lblWake, 4320, 3420, 3880, 252},
    };
    const double tpp = twipsPerPixel(*this);
    for (const Place& p : grid)
        p.control->setGeometry(twipsRect(p.left, p.top, p.width, p.height, tpp));
    fitCaptions(tpp);

    placeHeldStrip(false);

    const std::array<QWidget*, 21> order = tabOrder();
    for (std::size_t i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);
}

// The strip goes under the frames, across the dialog, with the buttons'
// row under it: the grid above keeps its places.
void frmChangeTask::placeHeldStrip(bool shown) {
    const double tpp = twipsPerPixel(*this);
    const int buttonsTop = shown ? 4740 : 3720;
    setFixedSize(twipsRect(0, 0, 8424, buttonsTop + 468, tpp).size());
    cmdOK->setGeometry(twipsRect(5760, buttonsTop, 1140, 360, tpp));
    cmdCancel->setGeometry(twipsRect(7200, buttonsTop, 1140, 360, tpp));
    lblHeld->setGeometry(twipsRect(120, 4200, 8184, 480, tpp));
    cmdAllow->setGeometry(twipsRect(120, 4740, 4440, 360, tpp));
    lblHeld->setVisible(shown);
    cmdAllow->setVisible(shown);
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

std::array<QWidget*, 21> frmChangeTask::tabOrder() const {
    return {txtDate,    txtTime,     cmbWday,    txtFreq,    txtText,    txtRuna,    chkSound,
            txtAhead,   cmdReminder, optCycl[1], optCycl[0], optType[0], optType[1], optType[2],
            optType[3], optType[4],  cmdRule,    chkWake,    cmdAllow,   cmdOK,      cmdCancel};
}

// Tab and Backtab walk the tab order, skipping disabled controls. A group of
// options is one stop: at its selected option, or at the first one met when
// none is selected.
bool frmChangeTask::focusNextPrevChild(bool next) {
    const std::array<QWidget*, 21> order = tabOrder();
    const QWidget* current = focusWidget();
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

}  // namespace velmora
