#include "ui/frmtasks.h"

namespace velmora {

// Placeholder until the task list lands.
frmTasks::frmTasks(clsTasks&, const Clock&, MessageBoxes&, QWidget* parent) : QWidget(parent) {}
frmTasks::~frmTasks() = default;

}  // namespace velmora
