// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scheduler/hostservices.h"

#include <QString>

#include <memory>

namespace velmora {

class Journal;
class JournalStore;
class NotificationStore;
class clsTasks;
class frmTimer;

// The start-up: fills the weekday names, creates the task collection for the
// program's folder and loads it (it reports its own errors and start-up goes
// on with what was read), makes the journal of that folder's tasks.mdb, which
// also hears of the ends of started programs, and keeps the notifications
// the desktop's list may still show in that file, then creates the hidden host
// window and runs its load event. Holds the collection, the journal and the
// host window for the program's life.
class Startup {
  public:
    Startup(QString directory, const HostServices& services);
    ~Startup();
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    void Main();

    clsTasks* tasks() const { return tasks_.get(); }
    frmTimer* host() const { return host_.get(); }
    Journal* journal() const { return journal_.get(); }

  private:
    QString directory_;
    HostServices services_;
    std::unique_ptr<clsTasks> tasks_;
    std::unique_ptr<JournalStore> journalStore_;
    std::unique_ptr<Journal> journal_;
    std::unique_ptr<NotificationStore> kept_;
    std::unique_ptr<frmTimer> host_;
};

}  // namespace velmora
