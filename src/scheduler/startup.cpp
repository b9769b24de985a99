#include "scheduler/startup.h"

#include "scheduler/frmtimer.h"
#include "tasks/clstasks.h"
#include "tasks/weekdaynames.h"

#include <utility>

namespace velmora {

Startup::Startup(QString directory, const HostServices& services)
    : directory_(std::move(directory)), services_(services) {}

// The host window goes before the collection it walks.
Startup::~Startup() {
    host_.reset();
}

void Startup::Main() {
    fillWeekdayNames();
    tasks_ = std::make_unique<clsTasks>(directory_, services_.clock, services_.boxes);
    tasks_->Load();
    host_ = std::make_unique<frmTimer>(*tasks_, services_);
    host_->Form_Load();
}

}  // namespace velmora
