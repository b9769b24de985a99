// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/tasklistmodel.h"

#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/linebreaks.h"
#include "platform/wakestatus.h"
#include "tasks/clstask.h"
#include "tasks/nextrun.h"
#include "ui/pictures.h"
#include "words/tasktexts.h"

#include <QGuiApplication>
#include <QPalette>
#include <QStringBuilder>
#include <QStringList>

#include <algorithm>
#include <iterator>
#include <utility>

namespace velmora {

namespace {

// The plain text as a tooltip shows it: Qt would take a text that looks
// like markup for rich text, so it is escaped and its lines kept.
QString richToolTip(const QString& plain) {
    // Escaping has to come before the line breaks are replaced, otherwise the inserted tags would
    // be escaped too: "a<b", a break and "c" become "a&lt;b<br>c".
    QString html = plain.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") % html % QStringLiteral("</p>");
}

}  // namespace

// Returns plain text with "\n" between the lines, so it can be read out as it is and only the
// tooltip needs markup. wakeProblems may be an empty function and is called only for a task with
// the wake option.
QString taskToolTip(clsTask& task, DateTime firstMinute,
                    const std::function<QStringList()>& wakeProblems) {
    QStringList lines;
    if (!task.TEXT_().isEmpty())
        lines << QStringLiteral("Сообщение: ") % eachLineBreakAs(task.TEXT_(), u'\n');
    // A held program is mentioned only while there is no program to run.
    if (!task.RUNA_().isEmpty())
        lines << QStringLiteral("Запустить: ") % task.RUNA_();
    else if (!task.heldProgram().isEmpty())
        lines << QStringLiteral("Программа с сервера (не разрешена): ") % task.heldProgram();
    if (const QString options = reminderOptionsText(task); !options.isEmpty()) lines << options;
    const std::int16_t ahead = task.OPTIONS().aheadMinutes;
    // Paused wins over the schedule: nextRun is not even asked.
    if (task.OPTIONS().paused) {
        lines << QStringLiteral("Приостановлена");
    } else if (const std::optional<DateTime> next = nextRun(task, firstMinute)) {
        QString line = QStringLiteral("Следующий запуск: ") % momentText(*next);
        if (ahead > 0) {
            // Going through minute numbers lets the warning cross midnight. A run at 00:05 with 10
            // minutes ahead warns at 23:55 the day before, so the full moment is shown; a run at
            // 12:00 with 15 ahead shows only "11:45". The short form relies on momentText ending
            // in a five-character time.
            const DateTime warning = DateTime::fromMinuteNumber(next->minuteNumber() - ahead);
            line += QStringLiteral(" (предупреждение в ") %
                    (warning.datePart() == next->datePart() ? momentText(warning).right(5)
                                                            : momentText(warning)) %
                    QLatin1Char(')');
        }
        lines << line;
    } else {
        lines << QStringLiteral("Больше не запустится");
    }
    if (task.OPTIONS().wake) {
        QString note = wakeNoteText(wakeProblems ? wakeProblems() : QStringList{});
        // The note becomes a line of its own here, hence the capital; indexing needs a text that
        // is not empty.
        note[0] = note[0].toUpper();
        lines << note;
    }
    return lines.join(QLatin1Char('\n'));
}

// The default function keeps a reference to the clock, so the clock must outlive the model unless
// setFirstMinuteToCheck replaces the function.
TaskListModel::TaskListModel(const Clock& clock, QObject* parent)
    : QAbstractTableModel(parent),
      firstMinute_([&clock] { return firstMinuteOfNewStart(clock.now()); }) {
    // The slot is the picture number itself. Slot 0 stays a null icon, as data() treats 0 as no
    // picture.
    for (int i = 1; i < static_cast<int>(pictures_.size()); ++i)
        pictures_[static_cast<std::size_t>(i)] = QIcon(smallPicture(i));
}

// The function must be callable, because it is invoked without a check. No signal is sent:
// tooltips are built on request and pick up the new minute by themselves.
void TaskListModel::setFirstMinuteToCheck(std::function<DateTime()> firstMinute) {
    firstMinute_ = std::move(firstMinute);
}

DateTime TaskListModel::firstMinuteToCheck() const {
    return firstMinute_();
}

int TaskListModel::rowCount(const QModelIndex& parent) const {
    // A table has no child rows, so a valid parent must give 0.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TaskListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Columns;
}

QVariant TaskListModel::data(const QModelIndex& index, int role) const {
    // An index kept from before the table shrank gets an empty value instead of reading past
    // rows_.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= Columns) return {};
    const Row& r = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return asOneLine(r.text[static_cast<std::size_t>(index.column())]);
        case Qt::ToolTipRole:
            if (!r.task) return {};
            return richToolTip(
                taskToolTip(*r.task, firstMinute_(), wakeProblems_));  // current when shown
        case Qt::AccessibleDescriptionRole:
            // What a screen reader says of the row: the tooltip's own text.
            if (!r.task) return {};
            return taskToolTip(*r.task, firstMinute_(), wakeProblems_);
        case Qt::DecorationRole:
            if (index.column() == 0 && r.picture > 0 &&
                r.picture < static_cast<int>(pictures_.size()))
                return pictures_[static_cast<std::size_t>(r.picture)];
            return {};
        // The bare number, without the range check that the icon gets.
        case PictureRole:
            return r.picture;
        case Qt::ForegroundRole:
            // The palette is read at each request, so the grey follows a change of colours at the
            // next repaint.
            if (!r.paused) return {};
            return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        default:
            return {};
    }
}

QVariant TaskListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case 0:
            return QStringLiteral("Дата/Время");
        case 1:
            return QStringLiteral("Действие");
        case 2:
            return QStringLiteral("Периодичность");
        default:
            return {};
    }
}

Qt::ItemFlags TaskListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// Starts an update: row() changes known rows in place, appendRow() stages new ones, and end()
// tells the views. Staged rows left from an unfinished update are dropped.
void TaskListModel::begin() {
    appended_.clear();
    touched_ = 0;
}

void TaskListModel::appendRow() {
    // The row waits outside rows_, so rowCount() does not grow before the views are told of the
    // insertion.
    appended_.emplace_back();
}

// Numbers run on from the known rows into the staged ones: with 3 known rows, row(3) is the first
// staged. Asking for a known row marks it as changed, even if it is only read. The reference must
// not be kept past end(), which moves staged rows away.
TaskListModel::Row& TaskListModel::row(int i) {
    const int known = rowCount();
    if (i < known) {
        touched_ = std::max(touched_, i + 1);
        return rows_[static_cast<std::size_t>(i)];
    }
    return appended_[static_cast<std::size_t>(i - known)];
}

// keep is the number of rows that stay, counted after the insertion: 5 rows, 2 staged and keep 4
// make 7 rows, of which 4 to 6 go. Zero empties the table; a negative keep, or one not below the
// row count, removes nothing.
void TaskListModel::end(int keep) {
    // touched_ is one past the highest row asked for, so 3 reports rows 0 to 2 as one span. This
    // comes first, while those rows still exist.
    if (touched_ > 0) emit dataChanged(index(0, 0), index(touched_ - 1, Columns - 1));
    touched_ = 0;
    if (!appended_.empty()) {
        const int first = rowCount();
        // Qt wants the last row inclusive, and rows_ may change only between the begin and end
        // calls: 5 rows and 2 staged announce 5 to 6.
        beginInsertRows(QModelIndex(), first, first + static_cast<int>(appended_.size()) - 1);
        rows_.insert(rows_.end(), std::make_move_iterator(appended_.begin()),
                     std::make_move_iterator(appended_.end()));
        appended_.clear();
        endInsertRows();
    }
    if (keep >= 0 && keep < rowCount()) {
        beginRemoveRows(QModelIndex(), keep, rowCount() - 1);
        rows_.resize(static_cast<std::size_t>(keep));
        endRemoveRows();
    }
}

}  // namespace velmora
