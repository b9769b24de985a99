// SPDX-License-Identifier: GPL-3.0-or-later
// The task list window's month calendar and the day's lines under it.
#include "platform/clock.h"
#include "tasks/clstask.h"
#include "tasks/clstasks.h"
#include "ui/frmtasks.h"
#include "ui/tasklistmodel.h"
#include "words/agenda.h"

#include <QCalendarWidget>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTextCharFormat>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

namespace velmora {

namespace {

DateTime dayOf(const QDate& date) {
    return DateTime::fromDate(date.year(), date.month(), date.day());
}

QDate dateOf(DateTime t) {
    return QDate(t.year(), t.month(), t.day());
}

constexpr int TaskIdRole = Qt::UserRole + 1;

}  // namespace

// Made when first shown: a window that never shows its calendar has none,
// for a screen reader too.
void frmTasks::buildCalendar() {
    CalendarPane = new QWidget(this);
    CalendarPane->setObjectName(QStringLiteral("CalendarPane"));
    calMonth = new QCalendarWidget(CalendarPane);
    calMonth->setObjectName(QStringLiteral("calMonth"));
    calMonth->setAccessibleName(QStringLiteral("Календарь"));
    calMonth->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    calMonth->setFirstDayOfWeek(Qt::Monday);
    calMonth->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calMonth->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    calMonth->setGridVisible(false);
    calDays = calMonth->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    if (calDays) {
        // The table has the focus; a screen reader names it as the calendar.
        calDays->setAccessibleName(QStringLiteral("Календарь"));
        calDays->installEventFilter(this);
        calDays->viewport()->installEventFilter(this);
    }
    // The month's navigation, named for a screen reader as the day table is.
    const std::pair<const char*, const char*> parts[] = {
        {"qt_calendar_navigationbar", "Выбор месяца"},
        {"qt_calendar_prevmonth", "Предыдущий месяц"},
        {"qt_calendar_nextmonth", "Следующий месяц"},
        {"qt_calendar_monthbutton", "Месяц"},
        {"qt_calendar_yearbutton", "Год"},
        {"qt_calendar_yearedit", "Год"}};
    for (const auto& [object, name] : parts)
        if (QWidget* w = calMonth->findChild<QWidget*>(QString::fromLatin1(object)))
            w->setAccessibleName(QString::fromUtf8(name));
    CalendarPane->setAccessibleName(QStringLiteral("Календарь месяца"));
    // Qt's own inner frames of the calendar (the table's viewport and
    // corners) read as panels: they are the calendar too. The empty pane a
    // screen reader meets first in the day table is no widget but Qt's
    // corner of the table's two headers: it cannot be named from here.
    for (QWidget* w : calMonth->findChildren<QWidget*>())
        if (w->accessibleName().isEmpty() && !qobject_cast<QLineEdit*>(w) &&
            !qobject_cast<QMenu*>(w))
            w->setAccessibleName(QStringLiteral("Календарь"));
    // Tab goes from the table of days to the day's lines, not through the
    // month's navigation, which the keyboard reaches with Page Up and Down.
    for (QWidget* w : calMonth->findChildren<QWidget*>())
        if (w != calDays && !(calDays && calDays->isAncestorOf(w))) w->setFocusPolicy(Qt::NoFocus);

    lblDay = new QLabel(CalendarPane);
    lblDay->setObjectName(QStringLiteral("lblDay"));
    lstDay = new QListWidget(CalendarPane);
    lstDay->setObjectName(QStringLiteral("lstDay"));
    lstDay->setAccessibleName(QStringLiteral("Запуски дня"));
    lstDay->setUniformItemSizes(true);
    lstDay->installEventFilter(this);
    lblDay->setBuddy(lstDay);
    cmdAllTasks = new QPushButton(QStringLiteral("Все задачи"), CalendarPane);
    cmdAllTasks->setObjectName(QStringLiteral("cmdAllTasks"));
    cmdAllTasks->setAccessibleName(QStringLiteral("Все задачи"));
    cmdAllTasks->setFocusPolicy(Qt::TabFocus);
    lblDay->setAccessibleName(QStringLiteral("Запуски дня"));

    auto* layout = new QVBoxLayout(CalendarPane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(calMonth);
    layout->addWidget(lblDay);
    layout->addWidget(lstDay, 1);
    layout->addWidget(cmdAllTasks);
    layout->addStretch(0);
    lblDay->hide();
    lstDay->hide();
    cmdAllTasks->hide();
    CalendarPane->hide();

    connect(calMonth, &QCalendarWidget::clicked, this, &frmTasks::calMonth_Select);
    connect(calMonth, &QCalendarWidget::selectionChanged, this,
            [this] { calMonth_Select(calMonth->selectedDate()); });
    connect(calMonth, &QCalendarWidget::activated, this, [this](const QDate& date) {
        calMonth_Select(date);
        lstDay->setFocus(Qt::OtherFocusReason);
    });
    connect(calMonth, &QCalendarWidget::currentPageChanged, this, [this] { refreshCalendar(); });
    connect(lstDay, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { lstDay_Open(lstDay->row(item)); });
    connect(cmdAllTasks, &QPushButton::clicked, this, &frmTasks::cmdAllTasks_Click);

    tmrCalendar = new QTimer(this);
    tmrCalendar->setInterval(1000);
    connect(tmrCalendar, &QTimer::timeout, this, &frmTasks::tmrCalendar_Timer);

    // After the quick line, while it shows: the calendar's days, the day's
    // lines and «Все задачи», then back to the list.
    QWidget* previous = txtQuick;
    for (QWidget* w : {static_cast<QWidget*>(calDays), static_cast<QWidget*>(lstDay),
                       static_cast<QWidget*>(cmdAllTasks)}) {
        if (!w) continue;
        setTabOrder(previous, w);
        previous = w;
    }
    setTabOrder(previous, ListView);
}

bool frmTasks::calendarShown() const {
    return CalendarPane && !CalendarPane->isHidden();
}

bool frmTasks::dayShown() const {
    return calendarShown() && lstDay && !lstDay->isHidden();
}

void frmTasks::setCalendarShown(bool shown) {
    if (QAction* b = button(QStringLiteral("btnCalendar"))) b->setChecked(shown);
    if (shown == calendarShown()) return;
    if (!shown) cmdAllTasks_Click();
    if (!CalendarPane) buildCalendar();
    CalendarPane->setVisible(shown);
    if (shown) {
        // Opens on today by the program's clock.
        const QDate today = dateOf(clock_.now());
        const QSignalBlocker quiet(calMonth);
        calMonth->setSelectedDate(today);
        calMonth->setCurrentPage(today.year(), today.month());
        refreshCalendar();
        tmrCalendar->start();
    } else {
        tmrCalendar->stop();
        ListView->setFocus(Qt::OtherFocusReason);
    }
    Form_Resize();
}

DateTime frmTasks::calendarFrom() const {
    return model_->firstMinuteToCheck();
}

void frmTasks::refreshCalendar() {
    if (!calendarShown()) return;
    calendarMinute_ = clock_.now().minuteNumber();
    const QDate first(calMonth->yearShown(), calMonth->monthShown(), 1);
    const std::vector<DayMarks> marks =
        monthMarks(tasks_.all(), dayOf(first), first.daysInMonth(), calendarFrom());
    calMonth->setDateTextFormat(QDate(), QTextCharFormat());
    const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
    const QDate today = dateOf(clock_.now());
    for (int d = 0; d < first.daysInMonth(); ++d) {
        const QDate date = first.addDays(d);
        QTextCharFormat f;
        const DayMarks& m = marks[static_cast<std::size_t>(d)];
        if (m.fires) {
            f.setFontWeight(QFont::Bold);
        } else if (m.marked) {
            f.setFontItalic(true);
            f.setForeground(grey);
        }
        if (date == today) {
            f.setFontUnderline(true);
            f.setBackground(palette().color(QPalette::AlternateBase));
        }
        if (f != QTextCharFormat()) calMonth->setDateTextFormat(date, f);
    }
    if (dayShown()) calMonth_Select(calMonth->selectedDate());
}

QString frmTasks::calendarToolTip(const QDate& date) const {
    if (!date.isValid()) return {};
    return dayToolTip(tasks_.all(), dayFirings(tasks_.all(), dayOf(date), calendarFrom()));
}

// The table's rows after its header are the weeks from the first one shown:
// the week of the month's first day, or the week before when the first day
// would stand in the first column (the calendar always shows a day of the
// month before).
QDate frmTasks::calendarDateAt(const QPoint& pos) const {
    if (!calDays) return {};
    const QModelIndex index = calDays->indexAt(pos);
    if (!index.isValid() || index.row() < 1) return {};
    const QDate first(calMonth->yearShown(), calMonth->monthShown(), 1);
    int column = (first.dayOfWeek() - 1 + 7) % 7;  // Monday first
    if (column < 1) column += 7;
    return first.addDays(-column + (index.row() - 1) * 7 + index.column());
}

void frmTasks::calMonth_Select(const QDate& date) {
    if (!calendarShown() || !date.isValid()) return;
    const int keep = lstDay->currentRow();
    lstDay->clear();
    const Tasks& tasks = tasks_.all();
    const std::vector<AgendaEntry> entries = dayFirings(tasks, dayOf(date), calendarFrom());
    for (const AgendaEntry& e : entries) {
        auto* item = new QListWidgetItem(agendaLineText(tasks, e), lstDay);
        item->setData(TaskIdRole, int{tasks[e.task]->ID});
    }
    lblDay->setText(QStringLiteral("Запуски дня ") + shortDateText(dayOf(date)) +
                    (entries.empty() ? QStringLiteral(": нет") : QStringLiteral(":")));
    if (lstDay->count() > 0) lstDay->setCurrentRow(std::clamp(keep, 0, lstDay->count() - 1));
    lblDay->show();
    lstDay->show();
    cmdAllTasks->show();
}

void frmTasks::lstDay_Open(int line) {
    QListWidgetItem* item = lstDay ? lstDay->item(line) : nullptr;
    if (!item) return;
    const int index = tasks_.indexOfId(static_cast<std::int16_t>(item->data(TaskIdRole).toInt()));
    if (index < 0) return;
    ListView->setCurrentIndex(model_->index(index, 0));
    Toolbar_ButtonClick(button(QStringLiteral("btnChange")));
    if (lstDay->isVisible()) lstDay->setFocus(Qt::OtherFocusReason);
}

void frmTasks::cmdAllTasks_Click() {
    if (!lstDay) return;
    lblDay->hide();
    lstDay->hide();
    cmdAllTasks->hide();
    ListView->setFocus(Qt::OtherFocusReason);
}

void frmTasks::tmrCalendar_Timer() {
    if (!calendarShown() || !isVisible()) return;
    if (clock_.now().minuteNumber() != calendarMinute_) refreshCalendar();
}

bool frmTasks::calendarEvent(QObject* watched, QEvent* event) {
    if (!calDays) return false;
    if (watched == calDays->viewport() && event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = calendarToolTip(calendarDateAt(help->pos()));
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, calDays);
        return true;
    }
    if ((watched == calDays || watched == lstDay) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier)
            return false;
        if (key->key() == Qt::Key_Escape) {
            if (dayShown())
                cmdAllTasks_Click();
            else
                close();
            return true;
        }
        if (watched == lstDay && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            lstDay_Open(lstDay->currentRow());
            return true;
        }
    }
    return false;
}

}  // namespace velmora
