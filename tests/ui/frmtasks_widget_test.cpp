// SPDX-License-Identifier: GPL-3.0-or-later
// The task list window driven through its real widgets on the offscreen
// platform, over a real task collection on a temporary database.
#include "fakes.h"
#include "qtprinters.h"
#include "tasks/clstask.h"
#include "tasks/clstasks.h"
#include "tasks/optionsstore.h"
#include "tasks/weekdaynames.h"
#include "ui/frmchangetask.h"
#include "ui/frmtasks.h"
#include "ui/moduleshared.h"
#include "ui/tasklistmodel.h"
#include "withmodal.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include <cmath>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>

namespace velmora {
namespace {

using testing::ManualClock;
using testing::ScriptedMessageBoxes;
using testing::TempDatabase;

QString sqlText(const QString& s) {
    QString q = s;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

struct Settings {
    int type = 3;
    QString date = QStringLiteral("12.05.2008");
    QString time = QStringLiteral("09:00");
    int cycl = 1;
    int freq = 0;
    int wday = 0;
    QString text;
    QString runa;
};

class TaskListWindow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { fillWeekdayNames(); }

    void TearDown() override {
        form.reset();
        tasks.reset();
    }

    // Inserts one row; later rows are newer and so come first in the list.
    void insert(const Settings& s) {
        db.exec(QStringLiteral("INSERT INTO TBL_TASKS (TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, "
                               "TEXT_, RUNA_) VALUES (%1, %2, %3, %4, %5, %6, %7, %8)")
                    .arg(s.type)
                    .arg(sqlText(s.date), sqlText(s.time))
                    .arg(s.cycl)
                    .arg(s.freq)
                    .arg(s.wday)
                    .arg(sqlText(s.text), sqlText(s.runa)));
    }
    // Tasks whose messages are the given texts, the first one newest (row 1).
    void insertMessages(const QStringList& texts) {
        for (auto it = texts.crbegin(); it != texts.crend(); ++it) {
            Settings s;
            s.text = *it;
            insert(s);
        }
    }

    void open() {
        tasks = std::make_unique<clsTasks>(db.directory(), clock, boxes);
        tasks->Load();
        form = std::make_unique<frmTasks>(*tasks, clock, boxes);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        list()->setFocus();
    }

    QTreeView* list() const { return form->findChild<QTreeView*>(QStringLiteral("ListView")); }
    QLineEdit* quickLine() const { return form->findChild<QLineEdit*>(QStringLiteral("txtQuick")); }
    QString quickReading() const {
        return form->findChild<QLabel*>(QStringLiteral("lblQuickReading"))->text();
    }
    QToolBar* toolbar() const { return form->findChild<QToolBar*>(QStringLiteral("Toolbar")); }
    QAbstractItemModel* model() const { return list()->model(); }
    int rows() const { return model()->rowCount(); }
    QString cell(int row, int column) const {
        return model()->index(row, column).data().toString();
    }
    // Column 2 of every row: the messages, for tasks made by insertMessages.
    QStringList messages() const {
        QStringList out;
        for (int r = 0; r < rows(); ++r) out << cell(r, 1).trimmed().remove(u"Сообщение: "_qs);
        return out;
    }
    // The row's tooltip as the user reads it.
    QString toolTip(int row, int column) const {
        const QString html = model()->index(row, column).data(Qt::ToolTipRole).toString();
        return QTextDocumentFragment::fromHtml(html).toPlainText();
    }
    int current() const {
        const QModelIndex i = list()->currentIndex();
        return i.isValid() ? i.row() : -1;
    }
    void setCurrent(int row) { list()->setCurrentIndex(model()->index(row, 0)); }

    // Runs a command; an editor it opens is given to answer (then hidden, so
    // a modal wait ends) and counted. Without an editor nothing is left queued.
    int withEditor(const std::function<void()>& command,
                   const std::function<void(frmChangeTask&)>& answer = {}) {
        return testing::withModal<frmChangeTask>(command, answer);
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(list(), k, mods);
    }
    void doubleClick(int row) {
        const QPoint p = list()->visualRect(model()->index(row, 0)).center();
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, p);
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    }
    void clickButton(const QString& key) {
        QWidget* w = form->findChild<QToolBar*>(QStringLiteral("Toolbar"))
                         ->widgetForAction(form->button(key));
        ASSERT_NE(w, nullptr) << key.toStdString();
        QTest::mouseClick(w, Qt::LeftButton);
    }
    // Every row of the table, deleted ones included, as one text.
    QString dump() const {
        return db.queryText(
            QStringLiteral("SELECT group_concat(ID || '|' || TYPE_ || '|' || DATE_ || '|' || "
                           "TIME_ || '|' || CYCL_ || '|' || FREQ_ || '|' || WDAY_ || '|' || TEXT_ "
                           "|| '|' || RUNA_ || '|' || DELT_, ';') FROM TBL_TASKS"));
    }
    QStringList errorBoxes() const {
        QStringList out;
        for (const auto& b : boxes.shown)
            if (b.title == u"Error") out << b.text;
        return out;
    }

    ManualClock clock;  // 17.12.2007 09:05:40
    ScriptedMessageBoxes boxes;
    TempDatabase db;
    std::unique_ptr<clsTasks> tasks;
    std::unique_ptr<frmTasks> form;
};

TEST_F(TaskListWindow, WindowToolbarAndColumnsAsDesigned) {
    open();
    EXPECT_EQ(form->windowTitle(), u"Задачи");
    EXPECT_FALSE(form->windowIcon().isNull());
    EXPECT_TRUE(form->isWindow());

    const QList<QAction*> actions = toolbar()->actions();
    // The three task buttons, then the journal's, the calendar's and the sync's.
    ASSERT_EQ(actions.size(), 6);
    const QString keys[] = {u"btnAdd"_qs,     u"btnChange"_qs,   u"btnRemove"_qs,
                            u"btnJournal"_qs, u"btnCalendar"_qs, u"btnSync"_qs};
    const QString tips[] = {u"Add task"_qs, u"Change current task"_qs, u"Remove current task"_qs,
                            u"Журнал"_qs,   u"Календарь (Ctrl+K)"_qs,  u"Синхронизация…"_qs};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actions[i]->objectName(), keys[i]);
        EXPECT_EQ(actions[i]->toolTip(), tips[i]);
        EXPECT_TRUE(actions[i]->text().isEmpty());
        EXPECT_FALSE(actions[i]->icon().isNull());
        EXPECT_EQ(form->button(keys[i]), actions[i]);
    }
    EXPECT_EQ(toolbar()->toolButtonStyle(), Qt::ToolButtonIconOnly);
    // The journal's and the sync's buttons open what the program gives them.
    QStringList opened;
    form->openJournal = [&] { opened << u"journal"_qs; };
    form->openSync = [&] { opened << u"sync"_qs; };
    form->Toolbar_ButtonClick(form->button(u"btnSync"_qs));
    form->Toolbar_ButtonClick(form->button(u"btnJournal"_qs));
    EXPECT_EQ(opened, (QStringList{u"sync"_qs, u"journal"_qs}));

    EXPECT_EQ(model()->columnCount(), 3);
    EXPECT_EQ(model()->headerData(0, Qt::Horizontal), u"Дата/Время"_qs);
    EXPECT_EQ(model()->headerData(1, Qt::Horizontal), u"Действие"_qs);
    EXPECT_EQ(model()->headerData(2, Qt::Horizontal), u"Периодичность"_qs);
}

TEST_F(TaskListWindow, ResizeLayoutPlacesListAndColumnsIndependently) {
    open();
    const float tpp = form->twipsPerPixel();
    const auto px = [tpp](double twips) { return static_cast<int>(std::lround(twips / tpp)); };
    EXPECT_EQ(form->width(), px(9456));
    EXPECT_EQ(form->height(), px(4392));

    const QRect tb = toolbar()->geometry();
    const QRect lv = list()->geometry();
    EXPECT_EQ(tb.top(), 0);
    EXPECT_EQ(tb.width(), form->width());
    // The quick line under the toolbar, the list under both, 50 twips apart.
    const QRect qa = form->findChild<QWidget*>(QStringLiteral("QuickAdd"))->geometry();
    EXPECT_EQ(qa.left(), px(50));
    EXPECT_EQ(qa.top(), tb.top() + tb.height() + px(50));
    EXPECT_EQ(qa.width(), lv.width());
    EXPECT_EQ(lv.left(), px(50));
    EXPECT_EQ(lv.top(), qa.top() + qa.height() + px(50));
    EXPECT_EQ(form->width() - lv.x() - lv.width(), lv.x());
    EXPECT_EQ(form->height() - lv.y() - lv.height(), lv.y() - qa.top() - qa.height());
    const double rest = lv.width() * tpp - 500.0;
    EXPECT_EQ(list()->header()->sectionSize(0), px(rest / 10 * 2.5));
    EXPECT_EQ(list()->header()->sectionSize(1), px(rest / 10 * 5.5));
    EXPECT_EQ(list()->header()->sectionSize(2), px(rest / 10 * 2));

    // Too low for the list and too narrow for the columns: the width still
    // follows, the height and the column widths keep their last values.
    const int height = lv.height();
    const int col0 = list()->header()->sectionSize(0);
    form->resize(30, 20);
    QTest::qWait(20);
    ASSERT_EQ(form->width(), 30);
    EXPECT_EQ(list()->width(), 30 - 2 * list()->x());
    EXPECT_EQ(list()->height(), height);
    EXPECT_EQ(list()->header()->sectionSize(0), col0);
}

TEST_F(TaskListWindow, ColumnTextsToolTipsAndRowPictures) {
    struct Case {
        Settings s;
        QString when, action, repeat, tip;
    };
    const auto make = [](int type, QString date, QString time, int cycl, int freq, int wday,
                         QString text, QString runa) {
        return Settings{type, date, time, cycl, freq, wday, text, runa};
    };
    const QString d = u"12.05.2008"_qs;
    const QString never = u"Больше не запустится"_qs;
    // The clock stands at Monday 17.12.2007 09:05:40.
    const Case cases[] = {
        {make(0, d, u"09:00"_qs, 1, 0, 0, {}, {}), u"12.05.2008 09:00"_qs, u" "_qs, u"Один раз"_qs,
         u"Следующий запуск: 12.05.2008 09:00"_qs},
        {make(0, u"abc"_qs, u"09:00"_qs, 1, 0, 0, {}, {}), u" 09:00"_qs, u" "_qs, u"Один раз"_qs,
         never},
        {make(1, d, u"07:30"_qs, 1, 0, 0, u"hi"_qs, {}), u" 07:30"_qs, u"Сообщение: hi "_qs,
         u"Один раз"_qs, u"Сообщение: hi\n"_qs + never},
        {make(1, {}, u"07:30"_qs, 1, 0, 3, {}, u"xterm -e top"_qs), u"Среда 07:30"_qs,
         u" Запустить: xterm -e top"_qs, u"Один раз"_qs,
         u"Запустить: xterm -e top\nСледующий запуск: 19.12.2007 07:30"_qs},
        {make(2, {}, u"09:00"_qs, 0, 15, 0, u"a"_qs, u"b"_qs), u"Ежедневно 09:00"_qs,
         u"Сообщение: a Запустить: b"_qs, u"Каждые 15 мин."_qs,
         u"Сообщение: a\nЗапустить: b\nСледующий запуск: 17.12.2007 09:15"_qs},
        {make(3, d, u"9:30"_qs, 0, 5, 0, u"two\r\nlines"_qs, {}), u"с 12.05.2008 9:30"_qs,
         u"Сообщение: two lines "_qs, u"Каждые 5 мин."_qs,
         u"Сообщение: two\nlines\nСледующий запуск: 12.05.2008 09:30"_qs},
        {make(3, u"32.01.2008"_qs, u"abc"_qs, 1, 10, 0, {}, {}), u"с  00:00"_qs, u" "_qs,
         u"Один раз"_qs, never},
        {make(3, d, {}, 2, 7, 0, {}, {}), u"с 12.05.2008 00:00"_qs, u" "_qs, u"Каждые 7 мин."_qs,
         u"Следующий запуск: 12.05.2008 00:00"_qs},
        {make(-1, d, u"10:00"_qs, 0, -4, 0, {}, {}), u" 10:00"_qs, u" "_qs, u"Каждые 0 мин."_qs,
         never},
        // Markup in a message is shown as typed; every kind of line break joins.
        {make(2, {}, u"23:59"_qs, 1, 0, 0, u"<b>a</b> & b\nc\rd"_qs, {}), u"Ежедневно 23:59"_qs,
         u"Сообщение: <b>a</b> & b c d "_qs, u"Один раз"_qs,
         u"Сообщение: <b>a</b> & b\nc\nd\nСледующий запуск: 17.12.2007 23:59"_qs},
    };
    for (auto it = std::crbegin(cases); it != std::crend(cases); ++it) insert(it->s);
    open();
    ASSERT_EQ(rows(), static_cast<int>(std::size(cases)));
    for (int r = 0; r < rows(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(cell(r, 0), cases[r].when);
        EXPECT_EQ(cell(r, 1), cases[r].action);
        EXPECT_EQ(cell(r, 2), cases[r].repeat);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(toolTip(r, c), cases[r].tip);
        const int picture = cases[r].s.type + 1;
        EXPECT_EQ(model()->index(r, 0).data(TaskListModel::PictureRole).toInt(), picture);
        EXPECT_EQ(model()->index(r, 0).data(Qt::DecorationRole).isNull(), picture < 1);
    }
    EXPECT_TRUE(boxes.shown.empty());

    // The next run is worked out when the tooltip is shown, without a refresh.
    clock.set(DateTime::fromParts(2007, 12, 17, 9, 15, 1));
    EXPECT_EQ(toolTip(4, 0), u"Сообщение: a\nЗапустить: b\nСледующий запуск: 17.12.2007 09:30"_qs);
    clock.set(DateTime::fromParts(2008, 5, 12, 9, 0, 1));
    EXPECT_EQ(toolTip(0, 0), never);
}

// Rows are one line high whatever the messages: a message of several lines
// in the newest task (the row the list takes its row height from) changes
// no row's height.
TEST_F(TaskListWindow, RowsStayOneLineHigh) {
    insertMessages({u"one"_qs, u"two"_qs, u"three"_qs});
    open();
    const int oneLine = list()->visualRect(model()->index(0, 1)).height();
    ASSERT_GT(oneLine, 0);
    form.reset();

    db.exec(u"UPDATE TBL_TASKS SET TEXT_ = 'first\r\nsecond\r\nthird' WHERE TEXT_ = 'one'"_qs);
    db.exec(u"UPDATE TBL_TASKS SET TEXT_ = 'a\nb' WHERE TEXT_ = 'three'"_qs);
    open();
    for (int r = 0; r < rows(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(list()->visualRect(model()->index(r, 1)).height(), oneLine);
    }
    EXPECT_EQ(cell(0, 1), u"Сообщение: first second third "_qs);
    EXPECT_EQ(cell(2, 1), u"Сообщение: a b "_qs);
}

TEST_F(TaskListWindow, EmptyListOnlyAdds) {
    open();
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(ListHasItem(*list(), 1));
    EXPECT_TRUE(ListHasItem(*list(), 0));

    int editors = 0;
    editors += withEditor([&] { key(Qt::Key_Return); });
    editors += withEditor([&] { key(Qt::Key_Delete); });
    editors += withEditor([&] { QTest::mouseDClick(list()->viewport(), Qt::LeftButton); });
    editors += withEditor([&] { clickButton(u"btnChange"_qs); });
    editors += withEditor([&] { clickButton(u"btnRemove"_qs); });
    EXPECT_EQ(editors, 0);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(rows(), 0);

    key(Qt::Key_Insert);
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(cell(0, 0), u"с 17.12.2007 09:05"_qs);
    EXPECT_EQ(cell(0, 1), u" "_qs);
    EXPECT_EQ(cell(0, 2), u"Каждые 5 мин."_qs);
    EXPECT_EQ(model()->index(0, 0).data(TaskListModel::PictureRole).toInt(), 4);
    clickButton(u"btnAdd"_qs);
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(db.queryInt(u"SELECT COUNT(*) FROM TBL_TASKS"_qs), 2);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(ListHasItem(*list(), 2));
    EXPECT_FALSE(ListHasItem(*list(), 3));
}

TEST_F(TaskListWindow, AddPutsTheNewTaskFirstAndKeepsTheCurrentRow) {
    insertMessages({u"A"_qs, u"B"_qs, u"C"_qs});
    open();
    ASSERT_EQ(messages(), QStringList({u"A"_qs, u"B"_qs, u"C"_qs}));
    setCurrent(1);

    key(Qt::Key_Insert);
    EXPECT_EQ(messages(), QStringList({u""_qs, u"A"_qs, u"B"_qs, u"C"_qs}));
    EXPECT_EQ(cell(0, 0), u"с 17.12.2007 09:05"_qs);
    EXPECT_EQ(current(), 1);  // the position stays; it now shows A
    EXPECT_EQ(tasks->Count(), 4);
    EXPECT_TRUE(boxes.shown.empty());
}

// The views hear of a refresh as rewritten rows, rows added at the end and
// rows taken from the end; never as a new list (which would lose the current row).
TEST_F(TaskListWindow, RefreshTellsTheViewsOnlyWhatChanged) {
    insertMessages({u"A"_qs, u"B"_qs, u"C"_qs});
    open();
    QSignalSpy changed(model(), &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(model(), &QAbstractItemModel::modelReset);

    key(Qt::Key_Insert);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(qvariant_cast<QModelIndex>(changed[0][0]).row(), 0);
    EXPECT_EQ(qvariant_cast<QModelIndex>(changed[0][1]).row(), 2);
    EXPECT_EQ(qvariant_cast<QModelIndex>(changed[0][1]).column(), 2);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 3);
    EXPECT_EQ(inserted[0][2].toInt(), 3);
    EXPECT_EQ(removed.size(), 0);

    changed.clear();
    setCurrent(0);
    key(Qt::Key_Delete);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(qvariant_cast<QModelIndex>(changed[0][1]).row(), 2);
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 3);
    EXPECT_EQ(removed[0][2].toInt(), 3);
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(reset.size(), 0);
}

TEST_F(TaskListWindow, RemoveAsksAndShrinksOrShiftsTheRows) {
    insertMessages({u"A"_qs, u"B"_qs, u"C"_qs, u"D"_qs});
    open();
    const auto idOf = [&](const QString& text) {
        return db.queryInt(u"SELECT ID FROM TBL_TASKS WHERE TEXT_ = "_qs + sqlText(text));
    };

    setCurrent(3);
    boxes.answers = {MsgResult::No};
    key(Qt::Key_Delete);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, u"Действительно удалить задачу?"_qs);
    EXPECT_EQ(boxes.shown[0].title, u"Удаление"_qs);
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Question);
    EXPECT_EQ(boxes.shown[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(rows(), 4);
    EXPECT_EQ(db.queryInt(u"SELECT COUNT(*) FROM TBL_TASKS WHERE DELT_"_qs), 0);

    // the last row: the list shrinks from the end
    key(Qt::Key_Delete);
    EXPECT_EQ(messages(), QStringList({u"A"_qs, u"B"_qs, u"C"_qs}));
    EXPECT_EQ(db.queryInt(u"SELECT DELT_ FROM TBL_TASKS WHERE ID = %1"_qs.arg(idOf(u"D"_qs))), 1);

    // a middle row: the later tasks move up
    setCurrent(1);
    clickButton(u"btnRemove"_qs);
    EXPECT_EQ(messages(), QStringList({u"A"_qs, u"C"_qs}));
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(db.queryInt(u"SELECT DELT_ FROM TBL_TASKS WHERE ID = %1"_qs.arg(idOf(u"B"_qs))), 1);
    EXPECT_EQ(boxes.shown.size(), 3u);
    EXPECT_TRUE(errorBoxes().isEmpty());
}

TEST_F(TaskListWindow, ModifierKeysAreIgnored) {
    insertMessages({u"A"_qs, u"B"_qs});
    open();
    setCurrent(1);
    key(Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(messages(), QStringList({u"A"_qs}));
    EXPECT_EQ(boxes.shown.size(), 1u);

    key(Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(messages(), QStringList({u""_qs, u"A"_qs}));

    for (const auto mods : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
        SCOPED_TRACE(static_cast<int>(mods));
        EXPECT_EQ(withEditor([&] { key(Qt::Key_Return, mods); }), 1);
    }
    EXPECT_EQ(withEditor([&] { key(Qt::Key_Enter, Qt::KeypadModifier); }), 1);
    // any other key runs nothing
    EXPECT_EQ(withEditor([&] { key(Qt::Key_Space); }), 0);
    EXPECT_EQ(rows(), 2);
}

TEST_F(TaskListWindow, ChangeEditsACopyAndSavesOnlyOnOK) {
    insertMessages({u"A"_qs, u"B"_qs, u"C"_qs});
    open();
    setCurrent(1);
    clsTask* const original = tasks->task(1).get();
    const QString before = dump();

    // Cancel: the copy's change goes nowhere
    const int cancelled = withEditor([&] { key(Qt::Key_Return); },
                                     [&](frmChangeTask& dlg) {
                                         EXPECT_EQ(dlg.task().TEXT_(), u"B"_qs);
                                         EXPECT_NE(&dlg.task(), original);
                                         dlg.task().TEXT_(u"changed"_qs);
                                         dlg.task().TYPE_(TypeDaily);
                                         EXPECT_EQ(original->TEXT_(), u"B"_qs);
                                         dlg.OK = false;
                                     });
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(original->TEXT_(), u"B"_qs);
    EXPECT_EQ(messages(), QStringList({u"A"_qs, u"B"_qs, u"C"_qs}));

    // OK: copied back into the collection's own task and saved, no reload
    const int confirmed = withEditor([&] { doubleClick(2); },
                                     [&](frmChangeTask& dlg) {
                                         EXPECT_EQ(dlg.task().TEXT_(), u"C"_qs);
                                         dlg.task().TEXT_(u"C it's \"new\""_qs);
                                         dlg.task().TYPE_(TypeDaily);
                                         dlg.task().TIME_(u"18:45"_qs);
                                         dlg.OK = true;
                                     });
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(tasks->task(2)->TEXT_(), u"C it's \"new\""_qs);
    EXPECT_EQ(tasks->task(1).get(), original);
    EXPECT_EQ(cell(2, 0), u"Ежедневно 18:45"_qs);
    EXPECT_EQ(cell(2, 1), u"Сообщение: C it's \"new\" "_qs);
    EXPECT_EQ(db.queryText(u"SELECT TEXT_ FROM TBL_TASKS WHERE TYPE_ = 2"_qs),
              u"C it's \"new\""_qs);
    EXPECT_EQ(db.queryText(u"SELECT DATE_ FROM TBL_TASKS WHERE TYPE_ = 2"_qs), u"17.12.2007"_qs);
    EXPECT_EQ(current(), 2);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(TaskListWindow, ChangeAndRemoveNeedACurrentRow) {
    insertMessages({u"A"_qs, u"B"_qs});
    open();
    // (a refresh makes the first row current again when none is)
    list()->selectionModel()->clearCurrentIndex();
    ASSERT_EQ(current(), -1);
    EXPECT_EQ(withEditor([&] { form->Toolbar_ButtonClick(form->button(u"btnChange"_qs)); }), 0);
    EXPECT_EQ(current(), 0);
    list()->selectionModel()->clearCurrentIndex();
    form->Toolbar_ButtonClick(form->button(u"btnRemove"_qs));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(messages(), QStringList({u"A"_qs, u"B"_qs}));
}

TEST_F(TaskListWindow, ClosingOnlyHides) {
    insertMessages({u"A"_qs, u"B"_qs, u"C"_qs});
    open();
    setCurrent(2);
    EXPECT_FALSE(form->close());  // the close request is refused
    EXPECT_FALSE(form->isVisible());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(messages(), QStringList({u"A"_qs, u"B"_qs, u"C"_qs}));
    EXPECT_EQ(current(), 2);
}

TEST_F(TaskListWindow, DatabaseErrorsStillEndWithARefreshedList) {
    insertMessages({u"A"_qs, u"B"_qs});
    open();

    // The save fails: the collection's task holds the new values, and so does the list.
    db.exec(u"ALTER TABLE TBL_TASKS RENAME TO GONE"_qs);
    setCurrent(0);
    withEditor([&] { key(Qt::Key_Return); },
               [](frmChangeTask& dlg) {
                   dlg.task().TEXT_(u"A2"_qs);
                   dlg.OK = true;
               });
    EXPECT_EQ(errorBoxes().size(), 1);
    EXPECT_EQ(messages(), QStringList({u"A2"_qs, u"B"_qs}));

    // The add fails: no row, the list as the collection is.
    key(Qt::Key_Insert);
    EXPECT_EQ(errorBoxes().size(), 2);
    EXPECT_EQ(messages(), QStringList({u"A2"_qs, u"B"_qs}));
    db.exec(u"ALTER TABLE GONE RENAME TO TBL_TASKS"_qs);
    EXPECT_EQ(db.queryText(u"SELECT TEXT_ FROM TBL_TASKS ORDER BY ID DESC"_qs), u"A"_qs);
}

TEST_F(TaskListWindow, RefreshErrorKeepsTheRowsDoneAndCommandsStaySafe) {
    insertMessages({u"A"_qs, u"B"_qs, u"C"_qs});
    open();
    ASSERT_EQ(rows(), 3);
    // The newest row gets a weekday number that has no name, then C is removed.
    db.exec(u"UPDATE TBL_TASKS SET TYPE_ = 1, WDAY_ = 9 WHERE TEXT_ = 'A'"_qs);
    setCurrent(2);
    key(Qt::Key_Delete);
    EXPECT_EQ(tasks->Count(), 2);
    ASSERT_EQ(errorBoxes().size(), 1);
    EXPECT_TRUE(errorBoxes()[0].startsWith(u"9\r\n"_qs)) << errorBoxes()[0].toStdString();
    EXPECT_EQ(rows(), 3);  // the refresh stopped at row 1: no surplus row removed
    EXPECT_EQ(model()->index(0, 0).data(TaskListModel::PictureRole).toInt(), 2);

    // The current row now shows no task of the collection: the change is
    // reported, not carried out.
    ASSERT_EQ(current(), 2);
    EXPECT_EQ(withEditor([&] { key(Qt::Key_Return); }), 0);
    EXPECT_EQ(errorBoxes().size(), 3);  // the missing task, then the refresh again

    // Once the task reads well again the next refresh brings the list back in line.
    tasks->task(0)->WDAY_(3);
    form->RefreshList();
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(cell(0, 0), u"Среда 09:00"_qs);
    EXPECT_EQ(messages(), QStringList({u"A"_qs, u"B"_qs}));
}

// Memory that runs out, or any other exception, inside a command of the list
// (here while the remove question is asked) is shown in the error box; the
// command ends with a refresh and the window goes on.
TEST_F(TaskListWindow, ExceptionsInACommandAreShownAndTheListGoesOn) {
    class FailingQuestions final : public MessageBoxes {
      public:
        MsgResult show(const QString& text, const QString& title, MsgIcon icon,
                       MsgButtons buttons) override {
            if (buttons == MsgButtons::YesNo) raise();
            errors.push_back(text);
            EXPECT_EQ(title, u"Error"_qs);
            EXPECT_EQ(icon, MsgIcon::Critical);
            return MsgResult::Ok;
        }
        std::function<void()> raise;
        QStringList errors;
    };
    insertMessages({u"A"_qs, u"B"_qs});
    FailingQuestions failing;
    clsTasks own(db.directory(), clock, failing);
    own.Load();
    frmTasks w(own, clock, failing);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.findChild<QTreeView*>(QStringLiteral("ListView"))->setFocus();
    struct Case {
        const char* name;
        std::function<void()> raise;
        const char* box;
    };
    const Case cases[] = {
        {"out of memory", [] { throw std::bad_alloc(); }, "7\r\nНедостаточно памяти"},
        {"another exception", [] { throw std::invalid_argument("stoi"); },
         "51\r\nВнутренняя ошибка (stoi)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        failing.errors.clear();
        failing.raise = c.raise;
        QTest::keyClick(w.findChild<QTreeView*>(QStringLiteral("ListView")), Qt::Key_Delete);
        EXPECT_EQ(failing.errors, QStringList{QString::fromUtf8(c.box)});
        EXPECT_EQ(own.Count(), 2);
        EXPECT_EQ(w.findChild<QTreeView*>(QStringLiteral("ListView"))->model()->rowCount(), 2);
    }
    // The window goes on: the next command works.
    QTest::keyClick(w.findChild<QTreeView*>(QStringLiteral("ListView")), Qt::Key_Insert);
    EXPECT_EQ(w.findChild<QTreeView*>(QStringLiteral("ListView"))->model()->rowCount(), 3);
    EXPECT_EQ(failing.errors.size(), 1);
}

// Tasks added or removed from outside (the command line) while the
// confirmation box or the editor waits: the collection is read again and the
// rows move, yet the command acts on the task it was given.
TEST_F(TaskListWindow, ACommandKeepsItsTaskWhenTheCollectionIsReadAgainMeanwhile) {
    class DuringBox final : public MessageBoxes {
      public:
        std::function<void()> during;
        MsgResult show(const QString&, const QString&, MsgIcon, MsgButtons) override {
            if (during) during();
            return MsgResult::Yes;
        }
    } duringBox;
    insertMessages({u"A"_qs, u"B"_qs, u"C"_qs});
    tasks = std::make_unique<clsTasks>(db.directory(), clock, boxes);
    tasks->Load();
    form = std::make_unique<frmTasks>(*tasks, clock, duringBox);
    const auto fromOutside = [&](const QString& sql) {
        db.exec(sql);
        tasks->Load();
        form->RefreshList();
    };

    setCurrent(1);  // B
    duringBox.during = [&] {
        Settings s;
        s.text = u"new"_qs;
        insert(s);
        tasks->Load();
        form->RefreshList();  // B is now row 2, "A" stands in row 1
    };
    form->Toolbar_ButtonClick(form->button(u"btnRemove"_qs));
    EXPECT_EQ(messages(), QStringList({u"new"_qs, u"A"_qs, u"C"_qs}));

    // The task asked about went away meanwhile: nothing else is removed.
    setCurrent(2);  // C
    duringBox.during = [&] {
        fromOutside(u"UPDATE TBL_TASKS SET DELT_ = TRUE WHERE TEXT_ = 'C'"_qs);
    };
    form->Toolbar_ButtonClick(form->button(u"btnRemove"_qs));
    EXPECT_EQ(messages(), QStringList({u"new"_qs, u"A"_qs}));

    // The editor's OK reaches the collection's task of that ID, read anew meanwhile.
    setCurrent(1);  // A
    const int edited = withEditor([&] { form->Toolbar_ButtonClick(form->button(u"btnChange"_qs)); },
                                  [&](frmChangeTask& dlg) {
                                      fromOutside(u"UPDATE TBL_TASKS SET TEXT_ = TEXT_"_qs);
                                      dlg.task().TEXT_(u"A2"_qs);
                                      dlg.OK = true;
                                  });
    EXPECT_EQ(edited, 1);
    EXPECT_EQ(messages(), QStringList({u"new"_qs, u"A2"_qs}));
    EXPECT_EQ(tasks->task(1)->TEXT_(), u"A2"_qs);
    EXPECT_EQ(db.queryText(u"SELECT group_concat(TEXT_, ',') FROM TBL_TASKS WHERE NOT DELT_"_qs),
              u"A2,new"_qs);
    EXPECT_TRUE(boxes.shown.empty());
}

// What a screen reader reads of the window, straight from Qt's accessible
// interfaces (no bus): the buttons' names beside their tooltips, the list's
// name, and a row's description, the same text as its tooltip.
TEST_F(TaskListWindow, ScreenReaderNamesAndRowDescription) {
    Settings s;
    s.text = u"Позвонить\r\nмаме"_qs;
    s.runa = u"xterm -e top"_qs;
    insert(s);
    open();
    const auto name = [](QObject* o) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(o);
        return a ? a->text(QAccessible::Name) : QString();
    };
    const struct {
        const char* key;
        const char* name;
        const char* tip;
    } buttons[] = {
        {"btnAdd", "Добавить задачу", "Add task"},
        {"btnChange", "Изменить задачу", "Change current task"},
        {"btnRemove", "Удалить задачу", "Remove current task"},
        {"btnJournal", "Журнал", "Открыть журнал: что сработало, когда и с каким результатом"},
        {"btnSync", "Синхронизация", "Настроить синхронизацию с календарём на сервере CalDAV"}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.key);
        QWidget* w = toolbar()->widgetForAction(form->button(QString::fromUtf8(b.key)));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(name(w), QString::fromUtf8(b.name));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Description),
                  QString::fromUtf8(b.tip));
    }
    EXPECT_EQ(name(list()), u"Список задач"_qs);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form.get())->role(), QAccessible::Window);

    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list());
    ASSERT_NE(view->tableInterface(), nullptr);
    for (int column = 0; column < 3; ++column) {
        SCOPED_TRACE(column);
        QAccessibleInterface* c = view->tableInterface()->cellAt(0, column);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->text(QAccessible::Description), toolTip(0, column));
        EXPECT_EQ(c->text(QAccessible::Description),
                  u"Сообщение: Позвонить\nмаме\nЗапустить: xterm -e top\n"
                  u"Следующий запуск: 12.05.2008 09:00"_qs);
    }
}

// Without a mouse: Tab walks from the list through every toolbar button and
// the quick line back, Space presses the button with the focus, Escape hides the window (from
// the list and from a button) as its close button does.
TEST_F(TaskListWindow, KeyboardReachesTheToolbarAndEscapeHides) {
    insertMessages({u"A"_qs});
    open();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    std::vector<QWidget*> chain = {list()};
    for (QAction* a : toolbar()->actions()) chain.push_back(toolbar()->widgetForAction(a));
    chain.push_back(quickLine());
    ASSERT_EQ(QApplication::focusWidget(), list());
    for (std::size_t i = 1; i <= chain.size(); ++i) {
        SCOPED_TRACE(i);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), chain[i % chain.size()]);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), chain.back());
    QWidget* remove = toolbar()->widgetForAction(form->button(u"btnRemove"_qs));
    for (std::size_t i = 0; i < chain.size() && QApplication::focusWidget() != remove; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), remove);

    // Space on the remove button asks; Escape on it then hides the window.
    boxes.answers.push_back(MsgResult::No);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, u"Удаление"_qs);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());

    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    list()->setFocus();
    key(Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(rows(), 1);  // the window lives on, with its rows
}

// The quick line: Alt+Б reaches it; typing shows what the phrase will make
// (or why not), Enter adds exactly that task and selects its row, a phrase
// not understood adds nothing, Escape clears the line first and hides the
// window only from an empty line.
TEST_F(TaskListWindow, QuickLineReadsAddsAndClears) {
    insertMessages({u"A"_qs, u"B"_qs});
    open();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_EQ(quickLine()->accessibleName(), u"Быстро добавить"_qs);
    QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key(0x0411), u"б"_qs,
                        Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), quickLine());

    const auto type = [this](const QString& text) {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, quickLine(), Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
    };
    // The clock stands at Monday 17.12.2007 09:05:40.
    type(u"позвонить маме"_qs);
    EXPECT_TRUE(quickReading().startsWith(u"Не понято: "_qs)) << quickReading().toStdString();
    QTest::keyClick(quickLine(), Qt::Key_Return);
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(quickLine()->text(), u"позвонить маме"_qs);

    quickLine()->clear();
    type(u"Завтра в 9:30 Врач!"_qs);
    EXPECT_EQ(quickReading(), u"Один раз, 18.12.2007 09:30: Врач!"_qs);
    EXPECT_EQ(quickLine()->accessibleDescription(), quickReading());
    setCurrent(1);  // the new row is row 0: the selection moves to it
    QTest::keyClick(quickLine(), Qt::Key_Return);
    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(current(), 0);
    EXPECT_EQ(cell(current(), 0), u"18.12.2007 09:30"_qs);
    EXPECT_EQ(cell(current(), 1).trimmed(), u"Сообщение: Врач!"_qs);
    EXPECT_EQ(cell(current(), 2), u"Один раз"_qs);
    EXPECT_TRUE(quickLine()->text().isEmpty());
    EXPECT_TRUE(boxes.shown.empty());
    // What was added is in the file, not only in the list.
    clsTasks again(db.directory(), clock, boxes);
    again.Load();
    ASSERT_EQ(again.Count(), 3);
    EXPECT_EQ(again.task(0)->TYPE_(), TypeOnDate);
    EXPECT_EQ(again.task(0)->TEXT_(), u"Врач!"_qs);
    EXPECT_TRUE(again.task(0)->OPTIONS().sound);   // a new task of the list
    EXPECT_FALSE(again.task(1)->OPTIONS().sound);  // one already in the file

    // A phrase that needs a rule: the rule is stored with the task.
    type(u"каждый второй вторник в 15 совет"_qs);
    QTest::keyClick(quickLine(), Qt::Key_Return);
    ASSERT_EQ(rows(), 4);
    clsTasks withRule(db.directory(), clock, boxes);
    withRule.Load();
    EXPECT_EQ(withRule.task(0)->TYPE_(), TypeFromDate);
    EXPECT_EQ(withRule.task(0)->DATE_(), u"08.01.2008"_qs);
    EXPECT_EQ(withRule.task(0)->RULE_(), u"FREQ=MONTHLY;BYDAY=2TU"_qs);

    type(u"каждый день в 7"_qs);
    QTest::keyClick(quickLine(), Qt::Key_Escape);
    EXPECT_TRUE(quickLine()->text().isEmpty());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(rows(), 4);
    QTest::keyClick(quickLine(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// The row menu opened as the user opens it, by a right-click on a row or by
// the menu key on the current one; the item with this name is chosen (none:
// the menu is closed) and the menu's items are returned as the user saw them.
QStringList chooseInRowMenu(QTreeView& list, int row, bool byKey, const char* item) {
    auto seen = std::make_shared<QStringList>();
    const QString name = QString::fromUtf8(item ? item : "");
    QTimer::singleShot(0, [seen, name] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* a : menu->actions())
            *seen << (a->isCheckable() && a->isChecked() ? u"[x] "_qs : QString()) + a->text() +
                         (a->isEnabled() ? QString() : u" (недоступно)"_qs);
        QAction* chosen = menu->findChild<QAction*>(name);
        menu->close();
        if (chosen) chosen->trigger();
    });
    if (byKey) {
        list.setCurrentIndex(list.model()->index(row, 0));
        QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(1, 1),
                            list.mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(&list, &e);
    } else {
        const QPoint at = list.visualRect(list.model()->index(row, 1)).center();
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, list.viewport()->mapToGlobal(at));
        QApplication::sendEvent(list.viewport(), &e);
    }
    QCoreApplication::processEvents();
    return *seen;
}

TEST_F(TaskListWindow, RowMenuSkipsPausesAndResumesTheTask) {
    clock.set(DateTime::fromParts(2008, 5, 12, 8, 0, 0));
    Settings daily;
    daily.type = 2;
    daily.text = QStringLiteral("Зарядка");
    insert(daily);
    insertMessages({QStringLiteral("новая")});  // row 0; the daily task is row 1
    open();
    const OptionsStore options(tasks->store());
    const auto stored = [&] { return options.read(tasks->task(1)->ID); };

    EXPECT_EQ(chooseInRowMenu(*list(), 1, false, "mnuRowSkip"),
              QStringList({u"Пропустить следующий запуск"_qs, u"Приостановить"_qs,
                           u"Экспорт в iCalendar…"_qs}));
    EXPECT_EQ(list()->currentIndex().row(), 1);  // the row clicked becomes current
    EXPECT_EQ(stored().skippedFiring, DateTime::fromParts(2008, 5, 12, 9, 0, 0));
    EXPECT_TRUE(toolTip(1, 0).contains(u"Следующий запуск: 13.05.2008 09:00"_qs))
        << toolTip(1, 0).toStdString();

    // The menu key opens it for the current row; the skip shows checked, and
    // choosing it again lets the firing happen after all.
    EXPECT_EQ(chooseInRowMenu(*list(), 1, true, "mnuRowSkip"),
              QStringList({u"[x] Пропустить следующий запуск"_qs, u"Приостановить"_qs,
                           u"Экспорт в iCalendar…"_qs}));
    EXPECT_EQ(stored().skippedFiring, std::nullopt);

    chooseInRowMenu(*list(), 1, true, "mnuRowPause");
    EXPECT_TRUE(stored().paused);
    EXPECT_EQ(cell(1, 2), u"Один раз (приостановлена)"_qs);
    EXPECT_TRUE(toolTip(1, 0).endsWith(u"Приостановлена"_qs)) << toolTip(1, 0).toStdString();
    EXPECT_EQ(model()->index(1, 0).data(Qt::ForegroundRole).value<QBrush>().color(),
              QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text));
    EXPECT_FALSE(model()->index(0, 0).data(Qt::ForegroundRole).isValid());

    EXPECT_EQ(chooseInRowMenu(*list(), 1, true, "mnuRowPause"),
              QStringList({u"Пропустить следующий запуск (недоступно)"_qs, u"Возобновить"_qs,
                           u"Экспорт в iCalendar…"_qs}));
    EXPECT_FALSE(stored().paused);
    EXPECT_EQ(stored().resumed, clock.now());
    EXPECT_EQ(cell(1, 2), u"Один раз"_qs);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(TaskListWindow, RowMenuTakesTheItemsAddedToIt) {
    insertMessages({QStringLiteral("a")});
    open();
    std::int16_t asked = -1;
    form->addRowMenuItems([&](QMenu& menu, const std::shared_ptr<clsTask>& task) {
        QAction* a = menu.addAction(u"Ещё"_qs);
        a->setObjectName(u"mnuMore"_qs);
        QObject::connect(a, &QAction::triggered, [&asked, task] { asked = task->ID; });
    });
    EXPECT_EQ(chooseInRowMenu(*list(), 0, false, "mnuMore").last(), u"Ещё"_qs);
    EXPECT_EQ(asked, tasks->task(0)->ID);
}

TEST(TaskToolTip, NamesTheWarningsTime) {
    ManualClock clock(DateTime::fromParts(2008, 5, 12, 8, 0, 0));
    clsTask t(clock);
    t.TYPE_(TypeDaily);
    t.TIME_(u"09:00"_qs);
    t.CYCL_(CycleOnce);
    TaskOptions o;
    o.aheadMinutes = 15;
    t.OPTIONS(o);
    const DateTime from = DateTime::fromParts(2008, 5, 12, 8, 1, 0);
    EXPECT_EQ(taskToolTip(t, from),
              u"Следующий запуск: 12.05.2008 09:00 (предупреждение в 08:45)"_qs);
    o.aheadMinutes = 600;  // the day before
    t.OPTIONS(o);
    EXPECT_EQ(taskToolTip(t, DateTime::fromParts(2008, 5, 12, 9, 1, 0)),
              u"Следующий запуск: 13.05.2008 09:00 (предупреждение в 12.05.2008 23:00)"_qs);
}

TEST(TaskToolTip, SaysWhetherTheTaskWakesTheComputer) {
    ManualClock clock(DateTime::fromParts(2008, 5, 12, 8, 0, 0));
    clsTask t(clock);
    t.TYPE_(TypeDaily);
    t.TIME_(u"09:00"_qs);
    t.CYCL_(CycleOnce);
    const DateTime from = DateTime::fromParts(2008, 5, 12, 8, 1, 0);
    int asked = 0;
    const auto problems = [&asked](QStringList p) {
        return [&asked, p] {
            ++asked;
            return p;
        };
    };
    EXPECT_EQ(taskToolTip(t, from, problems({u"нет программы velmora-wake"_qs})),
              u"Следующий запуск: 12.05.2008 09:00"_qs);
    EXPECT_EQ(asked, 0) << "a task without the option does not ask";
    TaskOptions o;
    o.wake = true;
    t.OPTIONS(o);
    EXPECT_EQ(taskToolTip(t, from, problems({})),
              u"Следующий запуск: 12.05.2008 09:00\nРазбудит компьютер"_qs);
    EXPECT_EQ(taskToolTip(t, from,
                          problems({u"нет программы velmora-wake"_qs,
                                    u"нет часов, которые будят компьютер"_qs})),
              u"Следующий запуск: 12.05.2008 09:00\nНе разбудит компьютер: нет программы "
              u"velmora-wake; нет часов, которые будят компьютер"_qs);
}

}  // namespace
}  // namespace velmora
