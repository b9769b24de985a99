// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tasks/journalentry.h"

#include <QWidget>

#include <functional>
#include <vector>

class QKeyEvent;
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
// Closing the window, or Escape, only hides it.
class frmJournal : public QWidget {
  public:
    using SnoozeFn = std::function<void(const QString& lines)>;

    frmJournal(const JournalStore& store, const Clock& clock, MessageBoxes& boxes,
               QWidget* parent = nullptr);

    // Reads the journal again; a failure goes to the error box and leaves
    // the list empty.
    void RefreshList();
    void cmdSnooze_Click();

    // The entry of each row, row 0 the newest.
    const std::vector<JournalEntry>& entries() const { return entries_; }
    QTreeWidget* ListView() const { return ListView_; }
    QPushButton* cmdSnooze() const { return cmdSnooze_; }

    SnoozeFn snooze;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void ListView_CurrentChanged();
    const JournalEntry* currentEntry() const;

    const JournalStore& store_;
    const Clock& clock_;
    MessageBoxes& boxes_;
    std::vector<JournalEntry> entries_;
    QTreeWidget* ListView_;
    QPushButton* cmdSnooze_;
};

}  // namespace velmora
