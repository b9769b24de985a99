// SPDX-License-Identifier: GPL-3.0-or-later
#include "scheduler/startup.h"

#include "platform/apperror.h"
#include "platform/messageboxes.h"
#include "platform/notify/notificationarea.h"
#include "platform/programend.h"
#include "platform/programstarter.h"
#include "scheduler/frmtimer.h"
#include "tasks/clstasks.h"
#include "tasks/journal.h"
#include "tasks/journalstore.h"
#include "tasks/notificationstore.h"
#include "tasks/weekdaynames.h"

#include <utility>

namespace velmora {

Startup::Startup(QString directory, const HostServices& services)
    : directory_(std::move(directory)), services_(services) {}

// The host window goes before the collection it walks.
Startup::~Startup() {
    services_.starter.ended = nullptr;
    host_.reset();
    services_.area.keepNotificationsIn(nullptr);
}

void Startup::Main() {
    // The collection and the host window report their own failures; what
    // escapes them (memory that runs out while they are made) ends on the
    // start-up error path too: the error box, then the end of the program.
    try {
        fillWeekdayNames();
        tasks_ = std::make_unique<clsTasks>(directory_, services_.clock, services_.boxes);
        tasks_->Load();
        journalStore_ = std::make_unique<JournalStore>(directory_);
        journal_ = std::make_unique<Journal>(*journalStore_, services_.boxes);
        services_.starter.ended = [journal = journal_.get()](std::int64_t pid, ProgramExit exit) {
            journal->programEnded(pid, exit);
        };
        kept_ = std::make_unique<NotificationStore>(tasks_->store());
        services_.area.keepNotificationsIn(kept_.get());
        host_ = std::make_unique<frmTimer>(*tasks_, services_);
        host_->setJournal(journal_.get());
        host_->Form_Load();
    } catch (const std::exception& e) {
        showErrorBox(services_.boxes, AppError::fromException(e));
        services_.programEnd.endProgram(1);
    }
}

}  // namespace velmora
