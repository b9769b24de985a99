// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/frmjournal.h"

#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/linebreaks.h"
#include "platform/messageboxes.h"
#include "tasks/journalstore.h"
#include "tasks/journaltexts.h"
#include "ui/pictures.h"
#include "ui/windowaccessible.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

namespace {

// A reminder can be snoozed from the journal for this long after it fired.
constexpr std::int64_t SnoozeWindowSeconds = SecondsPerDay;

// Several lines in one row: separated by a slash.
QString rowText(const QString& text) {
    return asOneLine(text, u" / ");
}

}  // namespace

frmJournal::frmJournal(const JournalStore& store, const Clock& clock, MessageBoxes& boxes,
                       QWidget* parent)
    : QWidget(parent, Qt::Window),
      store_(store),
      clock_(clock),
      boxes_(boxes),
      ListView_(new QTreeWidget(this)),
      cmdSnooze_(new QPushButton(QStringLiteral("Отложить на 10 минут"), this)),
      lblSnoozed_(new QLabel(this)) {
    setObjectName(QStringLiteral("frmJournal"));
    readAsWindow(*this);
    setWindowTitle(QStringLiteral("Журнал"));
    setWindowIcon(programIcon());

    ListView_->setObjectName(QStringLiteral("ListView"));
    ListView_->setHeaderLabels({QStringLiteral("Время"), QStringLiteral("Задача"),
                                QStringLiteral("Что сделано"), QStringLiteral("Результат")});
    ListView_->setRootIsDecorated(false);
    ListView_->setUniformRowHeights(true);
    ListView_->setAllColumnsShowFocus(true);
    ListView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView_->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView_->setAccessibleName(QStringLiteral("Журнал запусков"));
    connect(ListView_, &QTreeWidget::currentItemChanged, this,
            [this] { ListView_CurrentChanged(); });

    cmdSnooze_->setObjectName(QStringLiteral("cmdSnooze"));
    cmdSnooze_->setAccessibleDescription(
        QStringLiteral("Показать строки выбранной записи ещё раз через 10 минут"));
    connect(cmdSnooze_, &QPushButton::clicked, this,
            [this] { reportingErrors(boxes_, [this] { cmdSnooze_Click(); }); });

    lblSnoozed_->setObjectName(QStringLiteral("lblSnoozed"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblSnoozed_);
    buttons->addStretch();
    buttons->addWidget(cmdSnooze_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListView_);
    layout->addLayout(buttons);
    resize(900, 360);
    RefreshList();
}

void frmJournal::RefreshList() {
    std::optional<JournalEntry> chosen;
    if (const JournalEntry* e = currentEntry()) chosen = *e;
    entries_.clear();
    ListView_->clear();
    reportingErrors(boxes_, [this] { entries_ = store_.last(store_.cap()); });
    std::reverse(entries_.begin(), entries_.end());
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(entries_.size()));
    for (const JournalEntry& e : entries_) {
        auto* row = new QTreeWidgetItem(
            QStringList{momentTextWithSeconds(e.moment), QString::number(e.taskId),
                        rowText(journalWhatText(e)), rowText(journalResultText(e))});
        row->setToolTip(2, journalWhatText(e));
        row->setToolTip(3, journalResultText(e));
        rows.push_back(row);
    }
    ListView_->addTopLevelItems(rows);
    for (int c = 0; c < 2; ++c) ListView_->resizeColumnToContents(c);
    ListView_->setColumnWidth(2, 300);
    if (!rows.isEmpty()) {
        const auto kept =
            chosen ? std::find(entries_.begin(), entries_.end(), *chosen) : entries_.end();
        ListView_->setCurrentItem(kept == entries_.end() ? rows.front()
                                                         : rows[kept - entries_.begin()]);
    }
    ListView_CurrentChanged();
}

void frmJournal::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

const JournalEntry* frmJournal::currentEntry() const {
    const QModelIndex current = ListView_->currentIndex();
    if (!current.isValid()) return nullptr;
    const auto row = static_cast<std::size_t>(current.row());
    return row < entries_.size() ? &entries_[row] : nullptr;
}

std::optional<DateTime> frmJournal::pendingReturn(const JournalEntry& e) const {
    const DateTime now = clock_.now();
    for (const auto& [entry, due] : snoozed_)
        if (entry == e && now < due) return due;
    return std::nullopt;
}

void frmJournal::ListView_CurrentChanged() {
    const JournalEntry* e = currentEntry();
    const bool recent = e && clock_.now().seconds() - e->moment.seconds() < SnoozeWindowSeconds;
    cmdSnooze_->setEnabled(snooze && recent && !e->lines.isEmpty());
    const std::optional<DateTime> due = e ? pendingReturn(*e) : std::nullopt;
    lblSnoozed_->setText(due ? QStringLiteral("Отложено: вернётся в %1").arg(momentText(*due))
                             : QString());
}

void frmJournal::cmdSnooze_Click() {
    ListView_CurrentChanged();
    if (!cmdSnooze_->isEnabled()) return;
    const JournalEntry entry = *currentEntry();
    // Two presses would bring the same lines back twice.
    if (const std::optional<DateTime> due = pendingReturn(entry)) {
        if (boxes_.show(QStringLiteral("Эта запись уже отложена и вернётся в %1. Отложить её ещё "
                                       "раз?")
                            .arg(momentText(*due)),
                        QStringLiteral("Журнал"), MsgIcon::Question,
                        MsgButtons::YesNo) != MsgResult::Yes)
            return;
    }
    const std::optional<DateTime> due = snooze(entry.lines);
    if (!due) return;
    std::erase_if(snoozed_, [&entry](const auto& s) { return s.first == entry; });
    snoozed_.emplace_back(entry, *due);
    ListView_CurrentChanged();
}

}  // namespace velmora
