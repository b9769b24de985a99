#pragma once

#include <QDialog>

#include <memory>

namespace velmora {

class Clock;
class clsTask;

// The modal dialog in which the user changes one task. It edits its own
// task object only; it never touches the database or the collection.
//
// The caller: creates a fresh dialog, copies the chosen task into task()
// (CopyInfoFrom), calls RefreshControls (whose first call fills the
// controls from task(): the load step), runs it modally (exec), reads OK.
class frmChangeTask : public QDialog {
    Q_OBJECT
public:
    explicit frmChangeTask(const Clock& clock, QWidget* parent = nullptr);
    ~frmChangeTask() override;

    // True only when the dialog was ended by its OK button.
    bool OK = false;
    // The task being edited.
    clsTask& task();
    // Recomputes which controls are enabled and whether OK is available.
    void RefreshControls();
};

}  // namespace velmora
