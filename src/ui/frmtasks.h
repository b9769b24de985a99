// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tasks/taskchoice.h"

#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCalendarWidget;
class QDate;
class QListWidget;
class QMenu;
class QPushButton;
class QTableView;
class QTimer;
class QLabel;
class QLineEdit;
class QToolBar;
class QTreeView;

namespace velmora {

class Clock;
class DateTime;
class MessageBoxes;
class TaskListModel;
class clsTask;
class clsTasks;
class frmChangeTask;

// The task list window: every task of the collection as one row of three
// columns ("Дата/Время", "Действие", "Периодичность"), newest first, with
// the add, change and remove commands from the toolbar, the keyboard
// (Insert, Enter, Delete; modifiers ignored) and a double-click (change).
// Row n always shows task n - 1 after a successful refresh; every command
// ends with a refresh, whatever its outcome. Closing the window only hides
// it: it lives, with its rows and current row, until the program ends.
//
// Without a mouse: the list has the focus when the window opens, Tab walks
// from it through the toolbar's buttons (Space presses one) and the quick
// line back to the list, and Escape hides the window as its close button
// does. Every button carries a Russian accessible name beside its tooltip.
//
// Quick add: the line «Быстро добавить:» (Alt+Б) under the toolbar reads
// the phrase typed into it as it changes and shows below it what it will
// make, or why it cannot; Enter adds that task and selects its row, Escape
// clears the line (an empty line lets Escape hide the window).
//
// The month calendar «Календарь» beside the list (the toolbar's calendar
// button or Ctrl+K shows and hides it; hidden at first): Monday first, in
// Russian, today marked, each day with firings bold and a day with only a
// skipped firing or a paused task's grey, its tooltip the day's firings
// (agenda.h: the next-firing function's, from the first minute still to
// check). Selecting a day (a click, the arrow keys) shows that day's lines
// under the calendar («Запуски дня»); Enter or a double click on one opens
// its task in the editor; «Все задачи» or Escape leaves the day, and Escape
// once more hides the window. The shown month follows every refresh and the
// clock (tmrCalendar_Timer, each second while it shows: a new minute counts
// again, so midnight and a clock change are seen).
class frmTasks : public QWidget {
    Q_OBJECT
  public:
    frmTasks(clsTasks& tasks, const Clock& clock, MessageBoxes& boxes, QWidget* parent = nullptr);
    ~frmTasks() override;

    // Brings the rows into line with the collection: existing rows are
    // rewritten in place, missing ones appended at the end, surplus ones
    // removed from the end, so the current row keeps its position. An
    // error stops it with the error box; the rows updated so far stay.
    // The window calls it itself after every command.
    void RefreshList();

    // The command handler shared by the toolbar, the keys and the
    // double-click; acts on the button's key ("btnAdd", "btnChange",
    // "btnRemove", "btnJournal": openJournal, "btnSync": openSync); any
    // other key only refreshes.
    void Toolbar_ButtonClick(QAction* button);
    // The toolbar's button with that key, or null.
    QAction* button(const QString& key) const;

    // Where the rows' next runs count from: the running program's first
    // minute still to check (TaskListModel).
    void setFirstMinuteToCheck(std::function<DateTime()> firstMinute);

    // What the journal button opens; unset, the button does nothing.
    std::function<void()> openJournal;
    // What the sync button («Синхронизация…», key "btnSync") opens; unset,
    // nothing.
    std::function<void()> openSync;
    // Called after every refresh of the list, which follows every change of
    // the tasks here (the next wake moves with them); unset, nothing.
    std::function<void()> tasksChanged;
    // What keeps a wake from working, for the editor and the tooltips.
    void setWakeProblems(std::function<QStringList()> wakeProblems);

    // The row menu: a right-click on a row, or the menu key on the current
    // one, opens it for that row's task: «Пропустить следующий запуск»
    // (checked while the next firing is skipped; choosing it again lets that
    // firing happen), then «Приостановить» or «Возобновить», then the items
    // added here, each of which adds its own actions for the task. The
    // choices are saved with the task and end with a refresh.
    using RowMenuItems = std::function<void(QMenu& menu, const std::shared_ptr<clsTask>& task)>;
    void addRowMenuItems(RowMenuItems items);
    // Builds the row menu of the task at index (0-based), as it opens.
    void fillRowMenu(QMenu& menu, int index);
    // The handler of the menu's task choices for the task at index.
    void mnuRow_Click(int index, TaskChoice choice);
    // Calendar files. Each iCalendar file (.ics) dropped on the window is
    // imported as --import does (a program in it is shown, never kept) and
    // the report shown in a box; a file refused as a whole changes nothing
    // and the box says why. «Экспорт в iCalendar…» of the row menu writes
    // the task at index (0-based) to the file askExportPath gives (a save
    // dialog; nothing chosen: nothing written).
    void Form_DropFiles(const QStringList& paths);
    void mnuExportIcs_Click(int index);
    std::function<QString(const QString& suggested)> askExportPath;
    // The calendar: shown or not; calendarShownChanged is told each change
    // made by the user (to keep it between starts).
    bool calendarShown() const;
    void setCalendarShown(bool shown);
    std::function<void(bool shown)> calendarShownChanged;
    QCalendarWidget* calendar() const { return calMonth; }
    QListWidget* dayList() const { return lstDay; }
    // Whether a day's lines are shown, and which day.
    bool dayShown() const;
    // Recounts the shown month's marks (and the day's lines when shown).
    void refreshCalendar();
    // The tooltip of a date of the shown month.
    QString calendarToolTip(const QDate& date) const;
    // The date under a point of the calendar's day table (its viewport).
    QDate calendarDateAt(const QPoint& pos) const;
    void tmrCalendar_Timer();
    void calMonth_Select(const QDate& date);
    // Opens the editor for the task of the day's line (0-based).
    void lstDay_Open(int line);
    void cmdAllTasks_Click();

    // Twips per pixel on this window's screen: 1440 / logical dots per inch.
    float twipsPerPixel() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // The quick line's handlers: the reading of the text now, and its keys
    // (Enter adds, Escape clears); whether the key was taken.
    void txtQuick_Change();
    bool txtQuick_KeyDown(int key);

  private:
    void Form_Load();
    void Form_Resize();
    void Form_QueryUnload(bool& cancel);
    // keyCode: 45 Insert, 13 Enter, 46 Delete; returns whether it ran a command.
    bool ListView_KeyDown(int keyCode, Qt::KeyboardModifiers shift);
    void ListView_DblClick();
    void ListView_ContextMenu(const QPoint& pos, bool fromKeyboard);

    void changeCurrentTask(std::unique_ptr<frmChangeTask>& editor);
    void removeCurrentTask();
    // The 0-based position of the list's current row, or -1 for none.
    int currentRow() const;
    // A toolbar button, picture only: its key, its tooltip, the name a screen
    // reader says and its picture. Tab reaches it after the list and the
    // buttons added before it.
    QAction* addButton(const QString& key, const QString& toolTip, const QString& name,
                       int picture);

    void buildCalendar();
    bool calendarEvent(QObject* watched, QEvent* event);
    DateTime calendarFrom() const;

    clsTasks& tasks_;
    const Clock& clock_;
    MessageBoxes& boxes_;
    QToolBar* Toolbar;
    QWidget* QuickAdd;  // the quick line with its label and its reading
    QLineEdit* txtQuick;
    QLabel* lblQuickReading;
    QTreeView* ListView;
    TaskListModel* model_;
    std::vector<RowMenuItems> rowMenuItems_;
    std::function<DateTime()> firstMinute_;
    std::function<QStringList()> wakeProblems_;
    QWidget* CalendarPane = nullptr;  // the calendar, the day's lines, «Все задачи»
    QCalendarWidget* calMonth = nullptr;
    QTableView* calDays = nullptr;  // the calendar's table of days
    QLabel* lblDay = nullptr;
    QListWidget* lstDay = nullptr;
    QPushButton* cmdAllTasks = nullptr;
    QTimer* tmrCalendar = nullptr;
    std::int64_t calendarMinute_ = 0;  // the minute the marks were counted in
};

}  // namespace velmora
