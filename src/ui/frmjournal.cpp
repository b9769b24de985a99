// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/frmjournal.h"

#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/linebreaks.h"
#include "platform/messageboxes.h"
#include "tasks/journalstore.h"
#include "tasks/journaltexts.h"
#include "tasks/snoozechoice.h"
#include "ui/pictures.h"
#include "ui/windowaccessible.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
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
    // Journal texts may span several lines, but the rows have uniform height, so each text is
    // shown on one line, its parts joined by " / ".
    return asOneLine(text, u" / ");
}

}  // namespace

// The store, the clock and the message boxes are kept by reference and must outlive the window.
// The callbacks snooze, repeats and markDone are still empty while the constructor runs, so its
// closing RefreshList leaves all three buttons disabled. Once the owner has set them, a refresh or
// a change of row is needed before the buttons follow.
frmJournal::frmJournal(const JournalStore& store, const Clock& clock, MessageBoxes& boxes,
                       QWidget* parent)
    : QWidget(parent, Qt::Window),
      store_(store),
      clock_(clock),
      boxes_(boxes),
      ListView_(new QTreeWidget(this)),
      cmdSnooze_(new QPushButton(QStringLiteral("Отложить на 10 минут"), this)),
      cmdSnoozeChoice_(new QPushButton(QStringLiteral("Отложить…"), this)),
      cmdDone_(new QPushButton(QStringLiteral("Отметить выполненным"), this)),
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

    cmdSnoozeChoice_->setObjectName(QStringLiteral("cmdSnoozeChoice"));
    cmdSnoozeChoice_->setAccessibleDescription(
        QStringLiteral("Показать строки выбранной записи ещё раз: через сколько или когда"));
    auto* choices = new QMenu(cmdSnoozeChoice_);
    choices->setObjectName(QStringLiteral("mnuSnooze"));
    QStringList labels;
    for (const SnoozeSpan& s : snoozeSpans()) labels << s.label;
    labels << QStringLiteral("Отложить до завтра") << QStringLiteral("Отложить до…");
    // Each action carries its position, and mnuSnooze_Click decodes it in this same order: the
    // spans first, then tomorrow, then the asked time. With six spans, 6 is tomorrow and 7 the
    // asked time, so a new choice must be added in both places.
    for (int i = 0; i < labels.size(); ++i) {
        QAction* a = choices->addAction(labels[i]);
        connect(a, &QAction::triggered, this,
                [this, i] { reportingErrors(boxes_, [this, i] { mnuSnooze_Click(i); }); });
    }
    cmdSnoozeChoice_->setMenu(choices);

    cmdDone_->setObjectName(QStringLiteral("cmdDone"));
    cmdDone_->setAccessibleDescription(
        QStringLiteral("Больше не повторять напоминание выбранной записи"));
    connect(cmdDone_, &QPushButton::clicked, this,
            [this] { reportingErrors(boxes_, [this] { cmdDone_Click(); }); });

    lblSnoozed_->setObjectName(QStringLiteral("lblSnoozed"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblSnoozed_);
    buttons->addStretch();
    buttons->addWidget(cmdDone_);
    buttons->addWidget(cmdSnooze_);
    buttons->addWidget(cmdSnoozeChoice_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListView_);
    layout->addLayout(buttons);
    resize(900, 360);
    RefreshList();
}

void frmJournal::RefreshList() {
    // A copy, because currentEntry points into entries_, which is emptied just below.
    std::optional<JournalEntry> chosen;
    if (const JournalEntry* e = currentEntry()) chosen = *e;
    entries_.clear();
    ListView_->clear();
    // If the read throws, entries_ is still empty, and the rest of the method runs normally on no
    // rows.
    reportingErrors(boxes_, [this] { entries_ = store_.last(store_.cap()); });
    // Row i of the list must stand for entries_[i]: currentEntry looks entries up by row number
    // alone. Sorting or filtering the widget by itself would make the buttons act on the wrong
    // entry.
    std::reverse(entries_.begin(), entries_.end());
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(entries_.size()));
    for (const JournalEntry& e : entries_) {
        auto* row = new QTreeWidgetItem(
            QStringList{momentTextWithSeconds(e.moment), QString::number(e.taskId),
                        rowText(journalWhatText(e)), rowText(journalResultText(e))});
        // The tooltips of the two text columns keep the line breaks that the row replaces with
        // slashes.
        row->setToolTip(2, journalWhatText(e));
        row->setToolTip(3, journalResultText(e));
        rows.push_back(row);
    }
    ListView_->addTopLevelItems(rows);
    for (int c = 0; c < 2; ++c) ListView_->resizeColumnToContents(c);
    ListView_->setColumnWidth(2, 300);
    if (!rows.isEmpty()) {
        // The earlier choice is found by equality, not by row number, since new entries push the
        // rows down: what was row 0 is row 1 after one more firing. Of equal entries the newest is
        // taken.
        const auto kept =
            chosen ? std::find(entries_.begin(), entries_.end(), *chosen) : entries_.end();
        ListView_->setCurrentItem(kept == entries_.end() ? rows.front()
                                                         : rows[kept - entries_.begin()]);
    }
    // With no rows nothing becomes current, so the buttons and the label are brought up to date
    // here explicitly.
    ListView_CurrentChanged();
}

void frmJournal::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The pointer leads into entries_ and holds only until the next RefreshList; callers that go on to
// run callbacks or dialogs copy the entry first. The result is null when no row is current or when
// the row has no entry behind it.
const JournalEntry* frmJournal::currentEntry() const {
    const QModelIndex current = ListView_->currentIndex();
    if (!current.isValid()) return nullptr;
    const auto row = static_cast<std::size_t>(current.row());
    return row < entries_.size() ? &entries_[row] : nullptr;
}

// The comparison is strict: an entry due at 14:30:00 is no longer pending at 14:30:00. Records
// whose time has passed stay in snoozed_ and are simply skipped here.
std::optional<DateTime> frmJournal::pendingReturn(const JournalEntry& e) const {
    const DateTime now = clock_.now();
    for (const auto& [entry, due] : snoozed_)
        if (entry == e && now < due) return due;
    return std::nullopt;
}

// Sets the buttons and the label from the current row and the clock. No timer calls it, so a
// button can stay enabled after its entry has grown too old; the click handlers therefore call
// this again before trusting the enabled state.
void frmJournal::ListView_CurrentChanged() {
    const JournalEntry* e = currentEntry();
    // An entry 86399 seconds old still counts as recent, one of 86400 does not. A moment ahead of
    // the clock gives a negative difference and counts as recent too.
    const bool recent = e && clock_.now().seconds() - e->moment.seconds() < SnoozeWindowSeconds;
    cmdSnooze_->setEnabled(snooze && recent && !e->lines.isEmpty());
    cmdSnoozeChoice_->setEnabled(cmdSnooze_->isEnabled());
    // The order matters: both callbacks are tested before repeats is called, since calling an
    // empty std::function throws, and e is tested before it is dereferenced.
    cmdDone_->setEnabled(markDone && repeats && e && e->origin != FiringOrigin::MarkedDone &&
                         !e->lines.isEmpty() && repeats(*e));
    const std::optional<DateTime> due = e ? pendingReturn(*e) : std::nullopt;
    lblSnoozed_->setText(due ? QStringLiteral("Отложено: вернётся в %1").arg(momentText(*due))
                             : QString());
}

void frmJournal::cmdSnooze_Click() {
    // No time is given, which leaves the choice of the minute to the snooze callback.
    snoozeCurrent(std::nullopt);
}

void frmJournal::cmdDone_Click() {
    // An enabled button after this call guarantees that a current entry exists and that markDone
    // is set, so the dereference below needs no check of its own.
    ListView_CurrentChanged();
    if (!cmdDone_->isEnabled()) return;
    const JournalEntry entry = *currentEntry();
    // The result is not needed: the journal is read again whether or not anything was marked.
    markDone(entry);
    // The note «Отмечено в …» is the newest entry now; the choice stays.
    RefreshList();
}

// An index outside the menu's range matches no branch and does nothing.
void frmJournal::mnuSnooze_Click(int index) {
    const DateTime now = clock_.now();
    const std::vector<SnoozeSpan>& spans = snoozeSpans();
    const auto count = static_cast<int>(spans.size());
    if (index >= 0 && index < count) {
        snoozeCurrent(snoozeDueIn(now, spans[static_cast<std::size_t>(index)].minutes));
    } else if (index == count) {
        snoozeCurrent(snoozeDueTomorrow(now));
    } else if (index == count + 1) {
        // Checked before asking, so that nobody types a time for an entry that cannot be snoozed.
        // snoozeCurrent checks once more, as the entry may pass the 24 hours while the box is
        // open.
        ListView_CurrentChanged();
        if (!cmdSnooze_->isEnabled()) return;
        std::optional<QString> typed;
        if (askTimeOfDay) {
            typed = askTimeOfDay();
        } else {
            // Tells a cancelled box from an accepted empty line: the first ends quietly, the
            // second goes on to be read as a time.
            bool ok = false;
            const QString text = QInputDialog::getText(this, QStringLiteral("Журнал"),
                                                       QStringLiteral("Отложить до (ЧЧ:ММ):"),
                                                       QLineEdit::Normal, QString(), &ok);
            if (ok) typed = text;
        }
        if (!typed) return;
        // Read when the answer comes: the clock went on while the box was open.
        const std::optional<DateTime> due = snoozeDueAt(clock_.now(), *typed);
        if (!due) {
            boxes_.show(QStringLiteral("«%1» - не время дня (ЧЧ:ММ)").arg(*typed),
                        QStringLiteral("Журнал"), MsgIcon::Information, MsgButtons::Ok);
            return;
        }
        snoozeCurrent(*due);
    }
}

void frmJournal::snoozeCurrent(std::optional<DateTime> until) {
    ListView_CurrentChanged();
    if (!cmdSnooze_->isEnabled()) return;
    // A copy, so that the entry stays valid if the list is refreshed while the question is open or
    // the callback runs.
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
    // The minute recorded is the one the callback returns, not the one asked for. When it returns
    // nothing, any earlier record of this entry stays as it was.
    const std::optional<DateTime> due = snooze(entry.lines, until);
    if (!due) return;
    // Keeps one record per entry, because pendingReturn takes the first match. An entry put off
    // until 14:10 and then until 15:00 would otherwise still be announced for 14:10.
    std::erase_if(snoozed_, [&entry](const auto& s) { return s.first == entry; });
    snoozed_.emplace_back(entry, *due);
    ListView_CurrentChanged();
}

}  // namespace velmora
