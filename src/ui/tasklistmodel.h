// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace velmora {

class Clock;
class DateTime;
class clsTask;

// The row's tooltip as plain text, one line each: the full message (with
// its own line breaks) after "Сообщение: ", the program after "Запустить: "
// (each only when there is one), and «Следующий запуск: dd.MM.yyyy HH:mm»
// for the first check from the minute `firstMinute` on that fires the task
// (with « (предупреждение в HH:mm)» when the task warns ahead of it), or
// «Больше не запустится» when none will; «Приостановлена» for a paused task.
// A task that wakes the computer says so, or that it will not and what is
// missing (wakeProblems, asked only for such a task).
QString taskToolTip(clsTask& task, DateTime firstMinute,
                    const std::function<QStringList()>& wakeProblems = {});

// The rows of the task list as the window last wrote them: three texts and
// the number of the row's small picture. Display only; nothing is ever read
// back from it into a task.
//
// The window rewrites it through one update: begin(), then row(i) for each
// position (existing rows are rewritten in place, appendRow() adds one at the
// end), then end(). end() tells the views once: one dataChanged for the rows
// rewritten, one insertion for the rows appended, one removal of the surplus
// rows from the end. Between begin() and end() rowCount() still reports the
// rows the views know, so "does the list hold n rows" stays truthful.
//
// Every row is one line high: a text with line breaks is shown with its
// lines joined by a blank. The row's tooltip is taskToolTip of the row's
// task, worked out when it is shown, so its next run is always current: from
// the first minute still to check, which the running program's minute gate
// tells (setFirstMinuteToCheck); without one, that of a program started now.
// The same plain text is every cell's accessible description.
class TaskListModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    static constexpr int Columns = 3;
    // The picture number of the row (1..7; 0 for none).
    static constexpr int PictureRole = Qt::UserRole + 1;

    struct Row {
        int picture = 0;
        std::array<QString, Columns> text;
        // The task the row shows, for its tooltip; nothing is written to it.
        std::shared_ptr<clsTask> task;
        // A paused task's row is drawn greyed.
        bool paused = false;
    };

    explicit TaskListModel(const Clock& clock, QObject* parent = nullptr);

    // Where the next runs of the tooltips count from, asked anew for each.
    void setFirstMinuteToCheck(std::function<DateTime()> firstMinute);
    // What keeps a wake from working, for the tooltips (taskToolTip).
    void setWakeProblems(std::function<QStringList()> wakeProblems) {
        wakeProblems_ = std::move(wakeProblems);
    }
    DateTime firstMinuteToCheck() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void begin();
    // Appends one new, empty row at the end.
    void appendRow();
    // Row i (0-based) for rewriting: an existing one or one appended in this update.
    Row& row(int i);
    // Publishes the update; keep >= 0 then removes the rows from keep to the end.
    void end(int keep = -1);

  private:
    std::function<DateTime()> firstMinute_;
    std::function<QStringList()> wakeProblems_;
    std::vector<Row> rows_;
    std::vector<Row> appended_;
    int touched_ = 0;
    std::array<QIcon, 8> pictures_;
};

}  // namespace velmora
