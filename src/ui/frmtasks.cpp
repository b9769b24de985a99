// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/frmtasks.h"

#include "platform/apperror.h"
#include "platform/clock.h"
#include "platform/messageboxes.h"
#include "platform/qt/screenmetrics.h"
#include "platform/twips.h"
#include "tasks/clstask.h"
#include "tasks/clstasks.h"
#include "tasks/taskchoice.h"
#include "ui/frmchangetask.h"
#include "ui/frmquickadd.h"
#include "ui/moduleshared.h"
#include "ui/pictures.h"
#include "ui/tasklistmodel.h"
#include "ui/windowaccessible.h"
#include "words/quickphrase.h"
#include "words/tasktexts.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStringBuilder>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>

#include <cmath>
#include <limits>
#include <utility>

namespace velmora {

namespace {

const QString Add = QStringLiteral("btnAdd");
const QString Change = QStringLiteral("btnChange");
const QString Remove = QStringLiteral("btnRemove");
const QString JournalKey = QStringLiteral("btnJournal");
const QString CalendarKey = QStringLiteral("btnCalendar");
const QString SyncKey = QStringLiteral("btnSync");

// Key codes of the list's key-down event.
constexpr int KeyInsert = 45;
constexpr int KeyEnter = 13;
constexpr int KeyDelete = 46;

int keyCodeOf(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Insert:
            return KeyInsert;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return KeyEnter;
        case Qt::Key_Delete:
            return KeyDelete;
        default:
            return 0;
    }
}

// A value that the window toolkit would refuse: negative, or beyond any pixel size.
bool unusable(float twips) {
    return !(twips >= 0.0f) || twips > static_cast<float>(std::numeric_limits<int>::max() / 2);
}

}  // namespace

frmTasks::frmTasks(clsTasks& tasks, const Clock& clock, MessageBoxes& boxes, QWidget* parent)
    : QWidget(parent, Qt::Window),
      tasks_(tasks),
      clock_(clock),
      boxes_(boxes),
      Toolbar(new QToolBar(this)),
      QuickAdd(new QWidget(this)),
      txtQuick(new QLineEdit(QuickAdd)),
      lblQuickReading(new QLabel(QuickAdd)),
      ListView(new QTreeView(this)),
      model_(new TaskListModel(clock, this)) {
    readAsWindow(*this);
    setWindowTitle(QStringLiteral("Задачи"));
    setAcceptDrops(true);
    setWindowIcon(programIcon());

    Toolbar->setObjectName(QStringLiteral("Toolbar"));
    Toolbar->setMovable(false);
    Toolbar->setFloatable(false);
    Toolbar->setIconSize(QSize(16, 16));
    Toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    Toolbar->setAccessibleName(QStringLiteral("Команды"));
    addButton(Add, QStringLiteral("Add task"), QStringLiteral("Добавить задачу"), 5);
    addButton(Change, QStringLiteral("Change current task"), QStringLiteral("Изменить задачу"), 6);
    addButton(Remove, QStringLiteral("Remove current task"), QStringLiteral("Удалить задачу"), 7);
    QAction* journal = addButton(JournalKey, QStringLiteral("Журнал"), QStringLiteral("Журнал"), 8);
    if (QWidget* b = Toolbar->widgetForAction(journal)) {
        b->setAccessibleDescription(
            QStringLiteral("Открыть журнал: что сработало, когда и с каким результатом"));
    }
    QAction* calendar = addButton(CalendarKey, QStringLiteral("Календарь (Ctrl+K)"),
                                  QStringLiteral("Календарь"), 20);
    calendar->setCheckable(true);
    calendar->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    if (QWidget* b = Toolbar->widgetForAction(calendar))
        b->setAccessibleDescription(
            QStringLiteral("Показать или скрыть календарь месяца (Ctrl+K)"));
    QAction* sync =
        addButton(SyncKey, QStringLiteral("Синхронизация…"), QStringLiteral("Синхронизация"), 21);
    if (QWidget* b = Toolbar->widgetForAction(sync))
        b->setAccessibleDescription(
            QStringLiteral("Настроить синхронизацию с календарём на сервере CalDAV"));
    connect(Toolbar, &QToolBar::actionTriggered, this, &frmTasks::Toolbar_ButtonClick);
    // The button that holds the buttons a narrow window leaves out.
    if (auto* more = Toolbar->findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(QStringLiteral("Другие команды"));

    QuickAdd->setObjectName(QStringLiteral("QuickAdd"));
    auto* quickLabel = new QLabel(QStringLiteral("&Быстро добавить:"), QuickAdd);
    quickLabel->setBuddy(txtQuick);
    txtQuick->setObjectName(QStringLiteral("txtQuick"));
    txtQuick->setAccessibleName(QStringLiteral("Быстро добавить"));
    txtQuick->setPlaceholderText(QStringLiteral("например: завтра в 9:30 врач"));
    lblQuickReading->setObjectName(QStringLiteral("lblQuickReading"));
    lblQuickReading->setTextFormat(Qt::PlainText);
    // One line always, so the list below does not move as the reading changes.
    lblQuickReading->setMinimumHeight(lblQuickReading->fontMetrics().height());
    auto* quickLayout = new QGridLayout(QuickAdd);
    quickLayout->setContentsMargins(0, 0, 0, 0);
    quickLayout->addWidget(quickLabel, 0, 0);
    quickLayout->addWidget(txtQuick, 0, 1);
    quickLayout->addWidget(lblQuickReading, 1, 1);
    connect(txtQuick, &QLineEdit::textChanged, this, &frmTasks::txtQuick_Change);
    txtQuick->installEventFilter(this);

    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setAccessibleName(QStringLiteral("Список задач"));
    ListView->setModel(model_);
    ListView->setRootIsDecorated(false);
    ListView->setItemsExpandable(false);
    ListView->setUniformRowHeights(true);  // keeps thousands of rows cheap to lay out
    ListView->setAllColumnsShowFocus(true);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setSortingEnabled(false);
    ListView->setIconSize(QSize(16, 16));
    ListView->header()->setStretchLastSection(false);
    ListView->header()->setSectionsMovable(false);
    ListView->installEventFilter(this);
    ListView->viewport()->installEventFilter(this);

    setFocusProxy(ListView);

    // The quick line comes after the toolbar's buttons in the Tab chain.
    QWidget* lastButton = ListView;
    for (QAction* a : Toolbar->actions())
        if (QWidget* w = Toolbar->widgetForAction(a); w && w->focusPolicy() != Qt::NoFocus)
            lastButton = w;
    setTabOrder(lastButton, txtQuick);
    // (The calendar, made when first shown, joins here: buildCalendar.)
    setTabOrder(txtQuick, ListView);

    const float tpp = twipsPerPixel();
    resize(twipsToPixels(9456.0f, tpp), twipsToPixels(4392.0f, tpp));
    Form_Resize();
    Form_Load();
}

frmTasks::~frmTasks() = default;

float frmTasks::twipsPerPixel() const {
    return static_cast<float>(velmora::twipsPerPixel(*this));
}

QAction* frmTasks::addButton(const QString& key, const QString& toolTip, const QString& name,
                             int picture) {
    QWidget* previous = ListView;
    for (QAction* a : Toolbar->actions())
        if (QWidget* w = Toolbar->widgetForAction(a); w && w->focusPolicy() != Qt::NoFocus)
            previous = w;
    QAction* a = Toolbar->addAction(QIcon(smallPicture(picture)), QString());
    a->setObjectName(key);
    a->setToolTip(toolTip);
    // A toolbar keeps its buttons out of the Tab chain; these join it.
    QWidget* w = Toolbar->widgetForAction(a);
    w->setAccessibleName(name);
    w->setFocusPolicy(Qt::TabFocus);
    setTabOrder(previous, w);
    return a;
}

QAction* frmTasks::button(const QString& key) const {
    for (QAction* a : Toolbar->actions())
        if (a->objectName() == key) return a;
    return nullptr;
}

void frmTasks::addRowMenuItems(RowMenuItems items) {
    rowMenuItems_.push_back(std::move(items));
}

void frmTasks::fillRowMenu(QMenu& menu, int index) {
    if (index < 0 || index >= tasks_.Count()) return;
    const std::shared_ptr<clsTask> task = tasks_.task(static_cast<std::int16_t>(index));
    const std::int16_t id = task->ID;
    // Each choice finds its task again by ID: a command line may re-read the
    // collection while the menu is open.
    const auto choose = [this, id](TaskChoice choice) {
        const int now = tasks_.indexOfId(id);
        if (now >= 0) mnuRow_Click(now, choice);
    };
    const bool paused = task->OPTIONS().paused;
    QAction* skip = menu.addAction(QStringLiteral("Пропустить следующий запуск"));
    skip->setObjectName(QStringLiteral("mnuRowSkip"));
    skip->setCheckable(true);
    skip->setChecked(skipsNextFiring(*task, model_->firstMinuteToCheck()));
    skip->setEnabled(!paused);
    connect(skip, &QAction::triggered, this,
            [choose](bool checked) { choose(checked ? TaskChoice::Skip : TaskChoice::Unskip); });
    QAction* pause =
        menu.addAction(paused ? QStringLiteral("Возобновить") : QStringLiteral("Приостановить"));
    pause->setObjectName(QStringLiteral("mnuRowPause"));
    connect(pause, &QAction::triggered, this,
            [choose, paused] { choose(paused ? TaskChoice::Resume : TaskChoice::Pause); });
    QAction* ics = menu.addAction(QStringLiteral("Экспорт в iCalendar…"));
    ics->setObjectName(QStringLiteral("mnuRowExportIcs"));
    connect(ics, &QAction::triggered, this, [this, id] {
        const int now = tasks_.indexOfId(id);
        if (now >= 0) mnuExportIcs_Click(now);
    });
    for (const RowMenuItems& items : rowMenuItems_) items(menu, task);
}

void frmTasks::mnuRow_Click(int index, TaskChoice choice) {
    try {
        clsTask& task = *tasks_.task(static_cast<std::int16_t>(index));
        if (const auto refusal =
                applyTaskChoice(task, choice, model_->firstMinuteToCheck(), clock_.now()))
            boxes_.show(*refusal, QStringLiteral("Задачи"), MsgIcon::Information, MsgButtons::Ok);
        else
            task.Save();
    } catch (const std::exception& e) {
        showErrorBox(boxes_, AppError::fromException(e));
    }
    RefreshList();
}

void frmTasks::ListView_ContextMenu(const QPoint& pos, bool fromKeyboard) {
    QModelIndex at = fromKeyboard ? ListView->currentIndex() : ListView->indexAt(pos);
    if (!at.isValid()) at = ListView->currentIndex();
    if (!at.isValid()) return;
    ListView->setCurrentIndex(at);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("mnuRow"));
    fillRowMenu(menu, at.row());
    if (menu.isEmpty()) return;
    const QPoint where = fromKeyboard ? ListView->visualRect(at).bottomLeft() : pos;
    menu.exec(ListView->viewport()->mapToGlobal(where));
}

void frmTasks::Form_Load() {
    RefreshList();
}

void frmTasks::setWakeProblems(std::function<QStringList()> wakeProblems) {
    wakeProblems_ = wakeProblems;
    model_->setWakeProblems(std::move(wakeProblems));
}

void frmTasks::setFirstMinuteToCheck(std::function<DateTime()> firstMinute) {
    firstMinute_ = firstMinute;
    model_->setFirstMinuteToCheck(std::move(firstMinute));
}

void frmTasks::RefreshList() {
    model_->begin();
    try {
        const std::int16_t n = tasks_.Count();
        for (int i = 0; i < n; ++i) {
            if (!ListHasItem(*ListView, static_cast<std::int16_t>(i + 1))) model_->appendRow();
            const std::shared_ptr<clsTask>& task = tasks_.task(static_cast<std::int16_t>(i));
            clsTask& t = *task;
            TaskListModel::Row& row = model_->row(i);
            row.task = task;
            row.picture = t.TYPE_() + 1;
            row.text[0] = whenText(t);
            row.text[1] = actionText(t);
            row.text[2] = repeatText(t);
            row.paused = t.OPTIONS().paused;
        }
        model_->end(n);
    } catch (const std::exception& e) {
        model_->end();
        showErrorBox(boxes_, AppError::fromException(e));
    }
    // A list that has rows offers a current row, as a fresh list does.
    if (model_->rowCount() > 0 && !ListView->currentIndex().isValid())
        ListView->setCurrentIndex(model_->index(0, 0));
    refreshCalendar();
    if (tasksChanged) tasksChanged();
}

int frmTasks::currentRow() const {
    const QModelIndex current = ListView->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void frmTasks::Toolbar_ButtonClick(QAction* button) {
    const QString key = button ? button->objectName() : QString();
    std::unique_ptr<frmChangeTask> editor;
    // The store reports its own failures; what else fails here (a list that
    // outruns the collection after a failed refresh, the editor's load step,
    // memory that runs out) is reported the same way, and the command still
    // ends with a refresh.
    try {
        if (key == Add) {
            tasks_.addNewTask();
        } else if (key == Change) {
            changeCurrentTask(editor);
        } else if (key == Remove) {
            removeCurrentTask();
        } else if (key == JournalKey) {
            if (openJournal) openJournal();
        } else if (key == SyncKey) {
            if (openSync) openSync();
        } else if (key == CalendarKey) {
            setCalendarShown(!calendarShown());
            if (calendarShownChanged) calendarShownChanged(calendarShown());
        }
    } catch (const std::exception& e) {
        showErrorBox(boxes_, AppError::fromException(e));
    }
    RefreshList();
    editor.reset();
}

void frmTasks::changeCurrentTask(std::unique_ptr<frmChangeTask>& editor) {
    if (!ListHasItem(*ListView, 1)) return;
    const int row = currentRow();
    if (row < 0) return;
    // Held here, so the task stays valid however long the editor is open.
    const std::shared_ptr<clsTask> t = tasks_.task(static_cast<std::int16_t>(row));
    editor = std::make_unique<frmChangeTask>(clock_, nullptr);
    editor->wakeProblems = wakeProblems_;
    editor->task().CopyInfoFrom(*t);
    editor->RefreshControls();
    editor->exec();
    if (editor->OK) {
        t->CopyInfoFrom(editor->task());
        t->Save();
        // A command line may have made the collection read the table again
        // while the editor was open: its own task of this ID takes the change too.
        const int now = tasks_.indexOfId(t->ID);
        if (now >= 0 && tasks_.task(static_cast<std::int16_t>(now)) != t)
            tasks_.task(static_cast<std::int16_t>(now))->CopyInfoFrom(*t);
    }
    editor->hide();
}

void frmTasks::removeCurrentTask() {
    if (!ListHasItem(*ListView, 1) || currentRow() < 0) return;
    // The task asked about is the one removed, even when a command line
    // added or removed tasks (and so moved the rows) while the box was open.
    // A row beyond the collection (after a failed refresh) stands for no task.
    const int row = currentRow();
    const bool known = row < tasks_.Count();
    const std::int16_t id = known ? tasks_.task(static_cast<std::int16_t>(row))->ID : 0;
    const MsgResult answer =
        boxes_.show(QStringLiteral("Действительно удалить задачу?"), QStringLiteral("Удаление"),
                    MsgIcon::Question, MsgButtons::YesNo);
    if (answer != MsgResult::Yes) return;
    const int index = known ? tasks_.indexOfId(id) : -1;
    if (index < 0) return;
    tasks_.removeTask(static_cast<std::int16_t>(index));
}

void frmTasks::txtQuick_Change() {
    const QString phrase = txtQuick->text();
    const QString shown = quickReadingText(phrase, readQuickPhrase(phrase, clock_.now()));
    lblQuickReading->setText(shown);
    // A screen reader says the reading with the line.
    txtQuick->setAccessibleDescription(shown);
}

bool frmTasks::txtQuick_KeyDown(int key) {
    if (key == Qt::Key_Escape) {
        if (txtQuick->text().isEmpty()) return false;
        txtQuick->clear();
        return true;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    // Read again at this moment: what is added is what the line says now.
    const QuickReading r = readQuickPhrase(txtQuick->text(), clock_.now());
    if (!r.task) {
        txtQuick_Change();
        return true;
    }
    const std::int16_t id = addQuickTask(tasks_, clock_, boxes_, r);
    RefreshList();
    if (id == 0) return true;
    if (const int row = tasks_.indexOfId(id); row >= 0) {
        ListView->setCurrentIndex(model_->index(row, 0));
        ListView->scrollTo(model_->index(row, 0));
    }
    txtQuick->clear();
    const QString added = QStringLiteral("Добавлено: ") + r.understood;
    lblQuickReading->setText(added);
    txtQuick->setAccessibleDescription(added);
    return true;
}

bool frmTasks::ListView_KeyDown(int keyCode, Qt::KeyboardModifiers /*shift*/) {
    switch (keyCode) {
        case KeyInsert:
            Toolbar_ButtonClick(button(Add));
            return true;
        case KeyEnter:
            Toolbar_ButtonClick(button(Change));
            return true;
        case KeyDelete:
            Toolbar_ButtonClick(button(Remove));
            return true;
        default:
            return false;
    }
}

void frmTasks::ListView_DblClick() {
    Toolbar_ButtonClick(button(Change));
}

bool frmTasks::eventFilter(QObject* watched, QEvent* event) {
    if (calendarEvent(watched, event)) return true;
    if (watched == txtQuick && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier)
            if (txtQuick_KeyDown(key->key())) return true;
    }
    if (watched == ListView && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (ListView_KeyDown(keyCodeOf(key->key()), key->modifiers())) return true;
    }
    if ((watched == ListView || watched == ListView->viewport()) &&
        event->type() == QEvent::ContextMenu) {
        // A right-click reaches the viewport; the menu key the list itself.
        const auto* menu = static_cast<QContextMenuEvent*>(event);
        const QPoint pos = watched == ListView
                               ? ListView->viewport()->mapFrom(ListView, menu->pos())
                               : menu->pos();
        ListView_ContextMenu(pos, menu->reason() == QContextMenuEvent::Keyboard);
        return true;
    }
    if (watched == ListView->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            ListView_DblClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmTasks::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Out of the day's lines first, then the window hides.
        if (dayShown())
            cmdAllTasks_Click();
        else
            close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Tab and Backtab walk the focus chain as set up here. Qt's own walk skips
// the quick line: with the list as the window's focus proxy, it takes the
// line for a part of the proxy's window and passes over it.
bool frmTasks::focusNextPrevChild(bool next) {
    QWidget* from = focusWidget();
    if (!from || !isAncestorOf(from)) return QWidget::focusNextPrevChild(next);
    QWidget* w = from;
    do {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (w != this && isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    } while (w != from);
    return false;
}

void frmTasks::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

// Docks the toolbar and the quick line at the top, then places the list in
// seven assignments, in twips, each reading the list's geometry back from the control. An
// assignment whose value cannot be a size (a minimised or tiny window) is
// skipped and the next one still runs.
void frmTasks::Form_Resize() {
    const float tpp = twipsPerPixel();
    const auto tw = [tpp](int pixels) { return static_cast<float>(pixels) * tpp; };
    Toolbar->setGeometry(0, 0, width(), Toolbar->sizeHint().height());
    // The quick line stands under the toolbar, 50 twips in from the edges as
    // the list is; the list's place counts from the bottom of both.
    const int margin = twipsToPixels(50.0f, tpp);
    QuickAdd->setGeometry(margin, Toolbar->height() + margin, std::max(0, width() - 2 * margin),
                          QuickAdd->sizeHint().height());
    const float toolbarTop = tw(Toolbar->y());
    const float toolbarHeight = tw(QuickAdd->y() + QuickAdd->height() - Toolbar->y());
    const float clientWidth = tw(width());
    const float clientHeight = tw(height());

    // 1. top
    if (const float v = toolbarTop + toolbarHeight + 50.0f; !unusable(v))
        ListView->move(ListView->x(), twipsToPixels(v, tpp));
    // 2. left
    ListView->move(twipsToPixels(50.0f, tpp), ListView->y());
    // 3. width
    if (const float v = clientWidth - 2.0f * tw(ListView->x()); !unusable(v))
        ListView->resize(twipsToPixels(v, tpp), ListView->height());
    // 4. height: the margin below equals the gap between toolbar and list
    {
        const float top = tw(ListView->y());
        const float v = clientHeight - top - (top - toolbarTop - toolbarHeight);
        if (!unusable(v)) ListView->resize(ListView->width(), twipsToPixels(v, tpp));
    }
    // The calendar, while it shows, stands at the right of the list, as high
    // as the list, which gives it its width and a margin.
    if (CalendarPane && calendarShown()) {
        const int paneWidth = CalendarPane->sizeHint().width();
        const int listWidth = ListView->width() - paneWidth - margin;
        if (listWidth > 0) {
            ListView->resize(listWidth, ListView->height());
            CalendarPane->setGeometry(ListView->x() + listWidth + margin, ListView->y(), paneWidth,
                                      ListView->height());
        }
    }
    // 5.-7. the columns share the width left after border and scroll bar, 25 : 55 : 20
    const float shares[TaskListModel::Columns] = {2.5f, 5.5f, 2.0f};
    for (int c = 0; c < TaskListModel::Columns; ++c) {
        const float v = (tw(ListView->width()) - 500.0f) / 10.0f * shares[c];
        if (!unusable(v)) ListView->header()->resizeSection(c, twipsToPixels(v, tpp));
    }
}

void frmTasks::Form_QueryUnload(bool& cancel) {
    cancel = true;
    hide();
}

void frmTasks::closeEvent(QCloseEvent* event) {
    bool cancel = false;
    Form_QueryUnload(cancel);
    if (cancel)
        event->ignore();
    else
        event->accept();
}

}  // namespace velmora
