#pragma once

#include <QWidget>

namespace velmora {

class Clock;
class MessageBoxes;
class clsTasks;

// The task list window: every task of the collection as one row of three
// columns, with the add, change and remove commands. Closing it only hides it.
class frmTasks : public QWidget {
    Q_OBJECT
public:
    frmTasks(clsTasks& tasks, const Clock& clock, MessageBoxes& boxes, QWidget* parent = nullptr);
    ~frmTasks() override;
};

}  // namespace velmora
