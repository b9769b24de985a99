// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tasks/journalentry.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QKeyEvent;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace velmora {

class Clock;
class JournalStore;
class MessageBoxes;

// The journal window «Журнал»: the journal's entries, newest first, one row
// each with the moment, the task's ID, what it did and what came of it. For
// an entry of the last 24 hours that showed lines, «Отложить на 10 минут»
// hands those lines to snooze; without snooze the button stays disabled.
// The line under the list says when the snoozed entry comes back; a second
// snooze of an entry still to come back asks first. Closing the window, or
// Escape, only hides it.
class frmJournal : public QWidget {
  public:
    // Snoozes the lines; the minute they come back, or nothing when nothing
    // was kept.
    using SnoozeFn = std::function<std::optional<DateTime>(const QString& lines)>;

    frmJournal(const JournalStore& store, const Clock& clock, MessageBoxes& boxes,
               QWidget* parent = nullptr);

    // Reads the journal again, keeping the entry chosen when it is still
    // there (the newest otherwise); a failure goes to the error box and
    // leaves the list empty.
    void RefreshList();
    void cmdSnooze_Click();

    // The entry of each row, row 0 the newest.
    const std::vector<JournalEntry>& entries() const { return entries_; }
    QTreeWidget* ListView() const { return ListView_; }
    QPushButton* cmdSnooze() const { return cmdSnooze_; }
    QLabel* lblSnoozed() const { return lblSnoozed_; }

    SnoozeFn snooze;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void ListView_CurrentChanged();
    const JournalEntry* currentEntry() const;
    // When the entry snoozed from this window comes back, if it has not yet.
    std::optional<DateTime> pendingReturn(const JournalEntry& e) const;

    const JournalStore& store_;
    const Clock& clock_;
    MessageBoxes& boxes_;
    std::vector<JournalEntry> entries_;
    QTreeWidget* ListView_;
    QPushButton* cmdSnooze_;
    QLabel* lblSnoozed_;
    // The entries snoozed from this window and the minute each comes back.
    std::vector<std::pair<JournalEntry, DateTime>> snoozed_;
};

}  // namespace velmora
