#include "ui/frmchangetask.h"

#include "platform/clock.h"
#include "tasks/clstask.h"

namespace velmora {

// Placeholder until the editor lands.
namespace {
std::unique_ptr<clsTask> g_task;
}
frmChangeTask::frmChangeTask(const Clock& clock, QWidget* parent) : QDialog(parent) {
    g_task = std::make_unique<clsTask>(clock);
}
frmChangeTask::~frmChangeTask() = default;
clsTask& frmChangeTask::task() { return *g_task; }
void frmChangeTask::RefreshControls() {}

}  // namespace velmora
