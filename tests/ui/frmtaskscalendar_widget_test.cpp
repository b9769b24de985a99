// SPDX-License-Identifier: GPL-3.0-or-later
// The task list window's month calendar and the day's lines, driven through
// the real widgets on the offscreen platform over a temporary task file.
#include "fakes.h"
#include "tasks/clstask.h"
#include "tasks/clstasks.h"
#include "tasks/weekdaynames.h"
#include "ui/frmchangetask.h"
#include "ui/frmtasks.h"
#include "withmodal.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextCharFormat>
#include <QToolBar>
#include <QTreeView>

#include <memory>

namespace velmora {
namespace {

using testing::ManualClock;
using testing::ScriptedMessageBoxes;
using testing::TempDatabase;

class TaskCalendar : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { fillWeekdayNames(); }
    void TearDown() override {
        form.reset();
        tasks.reset();
    }

    // TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_ as SQL values.
    void insert(const char* values) {
        db.exec(QStringLiteral("INSERT INTO TBL_TASKS (TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, "
                               "TEXT_, RUNA_) VALUES (") +
                QString::fromUtf8(values) + QStringLiteral(", '');"));
    }
    void open() {
        tasks = std::make_unique<clsTasks>(db.directory(), clock, boxes);
        tasks->Load();
        form = std::make_unique<frmTasks>(*tasks, clock, boxes);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        list()->setFocus();
    }
    QTreeView* list() const { return form->findChild<QTreeView*>(QStringLiteral("ListView")); }
    QToolBar* toolbar() const { return form->findChild<QToolBar*>(QStringLiteral("Toolbar")); }
    QTableView* days() const {
        return form->calendar()->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    }
    QPushButton* allTasks() const {
        return form->findChild<QPushButton*>(QStringLiteral("cmdAllTasks"));
    }
    bool bold(int day) const {
        return form->calendar()->dateTextFormat(QDate(2007, 12, day)).fontWeight() == QFont::Bold;
    }
    QStringList dayLines() const {
        QStringList out;
        for (int i = 0; i < form->dayList()->count(); ++i) out << form->dayList()->item(i)->text();
        return out;
    }
    void select(int day) {
        // As a click on it does.
        form->calendar()->setSelectedDate(QDate(2007, 12, day));
        form->calMonth_Select(QDate(2007, 12, day));
        ASSERT_TRUE(form->dayShown());
    }

    ManualClock clock;  // 17.12.2007 09:05:40, a Monday
    ScriptedMessageBoxes boxes;
    TempDatabase db;
    std::unique_ptr<clsTasks> tasks;
    std::unique_ptr<frmTasks> form;
};

TEST_F(TaskCalendar, HiddenAtFirstAndToggledByTheButtonAndCtrlK) {
    open();
    EXPECT_FALSE(form->calendarShown());
    const QRect wholeList = list()->geometry();
    std::vector<bool> told;
    form->calendarShownChanged = [&told](bool shown) { told.push_back(shown); };

    QTest::keyClick(list(), Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(form->calendarShown());
    EXPECT_TRUE(form->calendar()->isVisible());
    EXPECT_TRUE(form->button(QStringLiteral("btnCalendar"))->isChecked());
    // Beside the list, which gives it room.
    EXPECT_LT(list()->width(), wholeList.width());
    EXPECT_GE(form->calendar()->mapTo(form.get(), QPoint()).x(), list()->geometry().right());
    EXPECT_EQ(form->calendar()->firstDayOfWeek(), Qt::Monday);
    EXPECT_EQ(form->calendar()->locale().language(), QLocale::Russian);
    EXPECT_EQ(form->calendar()->selectedDate(), QDate(2007, 12, 17));  // the program's today
    EXPECT_TRUE(form->calendar()->dateTextFormat(QDate(2007, 12, 17)).fontUnderline());
    // No day chosen yet: no day's lines.
    EXPECT_FALSE(form->dayShown());

    QTest::mouseClick(toolbar()->widgetForAction(form->button(QStringLiteral("btnCalendar"))),
                      Qt::LeftButton);
    EXPECT_FALSE(form->calendarShown());
    EXPECT_EQ(list()->geometry(), wholeList);
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    // Set from the kept choice: nothing to tell.
    form->setCalendarShown(true);
    EXPECT_TRUE(form->calendarShown());
    EXPECT_EQ(told.size(), 2u);
}

// The bold days and tooltips are the month's firings; a day with only a
// paused task's firing is not bold and says so. The tooltip's date is the
// one the pointer is on, for every cell of the table.
TEST_F(TaskCalendar, BoldDaysAndTooltipsShowTheMonthsFirings) {
    insert("0, '20.12.2007', '12:30', 1, 0, 0, 'обед'");
    insert("0, '20.12.2007', '09:00', 1, 0, 0, 'врач'");
    insert("1, '', '10:00', 1, 0, 5, 'планёрка'");  // Fridays
    insert("0, '22.12.2007', '08:00', 1, 0, 0, 'приостановленная'");
    insert("0, '10.12.2007', '08:00', 1, 0, 0, 'прошлое'");
    open();
    clsTask& paused = *tasks->task(static_cast<std::int16_t>(tasks->indexOfId(4)));
    TaskOptions o;
    o.paused = true;
    paused.OPTIONS(o);
    paused.Save();
    form->setCalendarShown(true);

    for (int day = 1; day <= 31; ++day) {
        SCOPED_TRACE(day);
        EXPECT_EQ(bold(day), day == 20 || day == 21 || day == 28) << day;
    }
    EXPECT_TRUE(form->calendar()->dateTextFormat(QDate(2007, 12, 22)).fontItalic());
    EXPECT_EQ(form->calendarToolTip(QDate(2007, 12, 20)),
              QStringLiteral("2 запуска: 09:00 врач, 12:30 обед"));
    EXPECT_EQ(form->calendarToolTip(QDate(2007, 12, 22)),
              QStringLiteral("Нет запусков: 08:00 приостановленная (приостановлена)"));
    EXPECT_EQ(form->calendarToolTip(QDate(2007, 12, 10)), QString());

    // Every day cell under the pointer is the date it shows.
    QAbstractItemModel* m = days()->model();
    for (int row = 1; row < m->rowCount(); ++row) {
        for (int column = 0; column < m->columnCount(); ++column) {
            SCOPED_TRACE(row * 10 + column);
            const QModelIndex i = m->index(row, column);
            const QDate date = form->calendarDateAt(days()->visualRect(i).center());
            ASSERT_TRUE(date.isValid());
            EXPECT_EQ(date.day(), i.data().toInt());
            if (row == 1) {
                EXPECT_EQ(date.dayOfWeek(), column + 1);
            }
        }
    }
    // Another month is counted when it is shown.
    form->calendar()->setCurrentPage(2008, 1);
    EXPECT_EQ(form->calendar()->dateTextFormat(QDate(2008, 1, 4)).fontWeight(), QFont::Bold);
    EXPECT_EQ(form->calendarToolTip(QDate(2008, 1, 4)), QStringLiteral("1 запуск: 10:00 планёрка"));
}

// A day chosen lists its firings; Enter and a double click open the line's
// task in the editor; Escape (or «Все задачи») goes back to the list, and
// Escape once more hides the window.
TEST_F(TaskCalendar, TheDaysLinesOpenTheirTasksAndEscapeGoesBack) {
    insert("0, '20.12.2007', '12:30', 1, 0, 0, 'обед'");
    insert("0, '20.12.2007', '09:00', 0, 30, 0, 'размяться'");
    open();
    form->setCalendarShown(true);
    select(20);
    EXPECT_EQ(dayLines(), (QStringList{QStringLiteral("каждые 30 мин. 09:00–23:30 размяться"),
                                       QStringLiteral("12:30 обед")}));

    const auto editedText = [](const std::function<void()>& command) {
        QString shown;
        const int opened = testing::withModal<frmChangeTask>(
            command, [&shown](frmChangeTask& e) { shown = e.task().TEXT_(); });
        EXPECT_EQ(opened, 1);
        return shown;
    };
    form->dayList()->setFocus();
    form->dayList()->setCurrentRow(1);
    EXPECT_EQ(editedText([this] { QTest::keyClick(form->dayList(), Qt::Key_Return); }),
              QStringLiteral("обед"));
    const QRect first = form->dayList()->visualItemRect(form->dayList()->item(0));
    EXPECT_EQ(
        editedText([&] {
            QTest::mouseClick(form->dayList()->viewport(), Qt::LeftButton, {}, first.center());
            QTest::mouseDClick(form->dayList()->viewport(), Qt::LeftButton, {}, first.center());
        }),
        QStringLiteral("размяться"));
    ASSERT_TRUE(form->dayShown());

    QTest::keyClick(form->dayList(), Qt::Key_Escape);
    EXPECT_FALSE(form->dayShown());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->calendarShown());
    EXPECT_EQ(form->focusWidget(), list());
    QTest::keyClick(list(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());

    form->show();
    select(20);
    QTest::mouseClick(allTasks(), Qt::LeftButton);
    EXPECT_FALSE(form->dayShown());
    // The arrow keys move the day, and the day's lines follow.
    days()->setFocus();
    QTest::keyClick(days(), Qt::Key_Right);
    EXPECT_EQ(form->calendar()->selectedDate(), QDate(2007, 12, 21));
    ASSERT_TRUE(form->dayShown());
    EXPECT_EQ(dayLines(), QStringList());
    QTest::keyClick(days(), Qt::Key_Left);
    EXPECT_EQ(dayLines().size(), 2);
    QTest::keyClick(days(), Qt::Key_Escape);
    EXPECT_FALSE(form->dayShown());
    EXPECT_TRUE(form->isVisible());
}

// A task added from the quick line shows at once; at midnight the day that
// has passed loses its firings and today moves on.
TEST_F(TaskCalendar, FollowsEveryChangeAndTheClock) {
    insert("0, '17.12.2007', '23:00', 1, 0, 0, 'вечером'");
    open();
    form->setCalendarShown(true);
    select(19);
    EXPECT_TRUE(bold(17));
    EXPECT_FALSE(bold(19));

    QLineEdit* quick = form->findChild<QLineEdit*>(QStringLiteral("txtQuick"));
    quick->setText(QStringLiteral("послезавтра в 10:00 dentist"));
    QTest::keyClick(quick, Qt::Key_Return);
    ASSERT_EQ(tasks->Count(), 2);
    EXPECT_TRUE(bold(19));
    EXPECT_EQ(dayLines(), QStringList{QStringLiteral("10:00 dentist")});

    clock.set(DateTime::fromParts(2007, 12, 18, 0, 0, 30));
    form->tmrCalendar_Timer();
    EXPECT_FALSE(bold(17));
    EXPECT_FALSE(form->calendar()->dateTextFormat(QDate(2007, 12, 17)).fontUnderline());
    EXPECT_TRUE(form->calendar()->dateTextFormat(QDate(2007, 12, 18)).fontUnderline());
    EXPECT_TRUE(bold(19));
}

// Screen readers name the calendar and the day's lines; Tab reaches the
// calendar after the quick line, then the day's lines and «Все задачи»
// while a day is shown, and comes back to the list.
TEST_F(TaskCalendar, AccessibleNamesAndTabOrder) {
    insert("0, '20.12.2007', '12:30', 1, 0, 0, 'обед'");
    open();
    form->setCalendarShown(true);
    EXPECT_EQ(form->calendar()->accessibleName(), QStringLiteral("Календарь"));
    EXPECT_EQ(days()->accessibleName(), QStringLiteral("Календарь"));
    EXPECT_EQ(form->dayList()->accessibleName(), QStringLiteral("Запуски дня"));
    EXPECT_EQ(allTasks()->accessibleName(), QStringLiteral("Все задачи"));

    QLineEdit* quick = form->findChild<QLineEdit*>(QStringLiteral("txtQuick"));
    const auto walk = [](QWidget* from, int steps) {
        std::vector<QWidget*> seen;
        from->setFocus();
        for (int i = 0; i < steps; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen.push_back(QApplication::focusWidget());
        }
        return seen;
    };
    EXPECT_EQ(walk(quick, 2), (std::vector<QWidget*>{days(), list()}));
    select(20);
    EXPECT_EQ(walk(quick, 4), (std::vector<QWidget*>{days(), form->dayList(), allTasks(), list()}));
}

}  // namespace
}  // namespace velmora
