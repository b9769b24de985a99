// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/journal.h"

#include "platform/apperror.h"
#include "platform/messageboxes.h"

#include <algorithm>
#include <exception>

namespace velmora {

Journal::Journal(JournalStore& store, MessageBoxes& boxes) : store_(store), boxes_(boxes) {}

void Journal::write(const std::vector<JournalEntry>& entries) {
    pending_.insert(pending_.end(), entries.begin(), entries.end());
    // What the journal would drop anyway is not kept waiting either.
    const auto cap = static_cast<std::size_t>(std::max(store_.cap(), 0));
    if (pending_.size() > cap)
        pending_.erase(pending_.begin(),
                       pending_.begin() + static_cast<std::ptrdiff_t>(pending_.size() - cap));
    flush();
}

void Journal::programEnded(std::int64_t pid, ProgramExit exit) {
    // An entry still waiting to be written takes its end at once.
    for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) {
        if (it->result == ProgramResult::Started && it->pid == pid && !it->exit) {
            it->exit = exit;
            return;
        }
    }
    pendingEnds_.emplace_back(pid, exit);
    if (pendingEnds_.size() > static_cast<std::size_t>(std::max(store_.cap(), 0)))
        pendingEnds_.erase(pendingEnds_.begin());
    flush();
}

void Journal::flush() {
    try {
        store_.write(pending_, pendingEnds_);
        pending_.clear();
        pendingEnds_.clear();
        failing_ = false;
        return;
    } catch (const std::exception& e) {
        if (failing_) return;
        failing_ = true;
        // The box waits in an event loop of its own, where further checks
        // may write: the state is complete before it opens.
        showErrorBox(boxes_, AppError::fromException(e));
    }
}

}  // namespace velmora
