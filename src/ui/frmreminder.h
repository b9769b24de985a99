// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tasks/taskoptions.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
class QSpinBox;

namespace velmora {

// The editor's small dialog «Важное, повтор» opened from its «Действия»
// frame, where no room is left: «Важное» (the reminder gets through the
// desktop's «Не беспокоить») and «Повторять, пока не отмечу, каждые N мин.»
// (1 to 60, 5 proposed; the box is off while the option is). OK gives the
// options with both set as chosen, the others as they came.
class frmReminder : public QDialog {
  public:
    explicit frmReminder(const TaskOptions& options, QWidget* parent = nullptr);

    TaskOptions options() const;

    void chkUntilDone_Click();

    QCheckBox* chkImportant;
    QCheckBox* chkUntilDone;
    QSpinBox* txtUntilDone;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

  private:
    TaskOptions options_;
};

}  // namespace velmora
