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
// «Отложить…» beside it opens the other choices: 5, 10, 15 and 30 minutes,
// 1 and 3 hours, «до завтра» (the same minute tomorrow) and «до …» (a time of
// day asked for: today, or tomorrow when it has passed).
// «Отметить выполненным» marks the chosen entry's reminder done when it
// still comes back until then (repeats says so); without markDone it stays
// disabled. The line under the list says when the snoozed entry comes back; a second
// snooze of an entry still to come back asks first. Closing the window, or
// Escape, only hides it.
class frmJournal : public QWidget {
  public:
    // Snoozes the lines; the minute they come back, or nothing when nothing
    // was kept.
    // due: the minute they come back (nothing: the queue's ten minutes).
    using SnoozeFn =
        std::function<std::optional<DateTime>(const QString& lines, std::optional<DateTime> due)>;
    // Asks the time of day for «до …»; nothing when the user gave none.
    using AskTimeFn = std::function<std::optional<QString>()>;

    frmJournal(const JournalStore& store, const Clock& clock, MessageBoxes& boxes,
               QWidget* parent = nullptr);

    // Reads the journal again, keeping the entry chosen when it is still
    // there (the newest otherwise); a failure goes to the error box and
    // leaves the list empty.
    void RefreshList();
    void cmdSnooze_Click();
    void cmdDone_Click();
    // The choice of «Отложить…»: index into its menu's actions.
    void mnuSnooze_Click(int index);

    // The entry of each row, row 0 the newest.
    const std::vector<JournalEntry>& entries() const { return entries_; }
    QTreeWidget* ListView() const { return ListView_; }
    QPushButton* cmdSnooze() const { return cmdSnooze_; }
    QPushButton* cmdSnoozeChoice() const { return cmdSnoozeChoice_; }
    QPushButton* cmdDone() const { return cmdDone_; }
    QLabel* lblSnoozed() const { return lblSnoozed_; }

    SnoozeFn snooze;
    // Whether the entry's reminder still comes back until marked done, and
    // marking it done (true when something was marked).
    std::function<bool(const JournalEntry& entry)> repeats;
    std::function<bool(const JournalEntry& entry)> markDone;
    // The question of «до …»: a box with a line for the time, unless set.
    AskTimeFn askTimeOfDay;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void ListView_CurrentChanged();
    const JournalEntry* currentEntry() const;
    // Snoozes the current entry's lines until due (the queue's default
    // without one), asking first when it is already snoozed.
    void snoozeCurrent(std::optional<DateTime> due);
    // When the entry snoozed from this window comes back, if it has not yet.
    std::optional<DateTime> pendingReturn(const JournalEntry& e) const;

    const JournalStore& store_;
    const Clock& clock_;
    MessageBoxes& boxes_;
    std::vector<JournalEntry> entries_;
    QTreeWidget* ListView_;
    QPushButton* cmdSnooze_;
    QPushButton* cmdSnoozeChoice_;
    QPushButton* cmdDone_;
    QLabel* lblSnoozed_;
    // The entries snoozed from this window and the minute each comes back.
    std::vector<std::pair<JournalEntry, DateTime>> snoozed_;
};

}  // namespace velmora
