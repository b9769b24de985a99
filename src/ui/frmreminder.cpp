// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/frmreminder.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace velmora {

// Edits two settings in a copy of the TaskOptions it is given: the important flag and the
// repeat-until-done interval, where 0 minutes means off. The constructor builds the controls and
// fills them from that copy. The check box switches the minutes box on and off, and options()
// merges the controls' state back into the copy when the caller asks for it.
frmReminder::frmReminder(const TaskOptions& options, QWidget* parent)
    : QDialog(parent), options_(options) {
    setObjectName(QStringLiteral("frmReminder"));
    setWindowTitle(QStringLiteral("Важное, повтор"));
    chkImportant = new QCheckBox(QStringLiteral("&Важное: показывать и при «Не беспокоить»"), this);
    chkImportant->setObjectName(QStringLiteral("chkImportant"));
    chkUntilDone = new QCheckBox(QStringLiteral("&Повторять, пока не отмечу, каждые"), this);
    chkUntilDone->setObjectName(QStringLiteral("chkUntilDone"));
    txtUntilDone = new QSpinBox(this);
    txtUntilDone->setObjectName(QStringLiteral("txtUntilDone"));
    txtUntilDone->setRange(1, TaskOptions::MaxUntilDoneMinutes);
    txtUntilDone->setSuffix(QStringLiteral(" мин."));
    txtUntilDone->setAccessibleName(QStringLiteral("Повторять каждые, минут"));
    auto* buttons = new QDialogButtonBox(this);
    cmdOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // clicked is not sent for setChecked, so the constructor has to set the minutes box's enabled
    // state itself after filling the check box.
    connect(chkUntilDone, &QCheckBox::clicked, this, &frmReminder::chkUntilDone_Click);

    auto* repeat = new QHBoxLayout;
    repeat->addWidget(chkUntilDone);
    repeat->addWidget(txtUntilDone);
    repeat->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chkImportant);
    layout->addLayout(repeat);
    layout->addWidget(buttons);

    chkImportant->setChecked(options.important);
    chkUntilDone->setChecked(options.untilDoneMinutes > 0);
    // The box starts at 1 and cannot show the 0 that means off, so the default is proposed
    // instead.
    txtUntilDone->setValue(options.untilDoneMinutes > 0 ? options.untilDoneMinutes
                                                        : TaskOptions::DefaultUntilDoneMinutes);
    txtUntilDone->setEnabled(chkUntilDone->isChecked());
}

void frmReminder::chkUntilDone_Click() {
    txtUntilDone->setEnabled(chkUntilDone->isChecked());
}

TaskOptions frmReminder::options() const {
    TaskOptions o = options_;
    o.important = chkImportant->isChecked();
    // The minutes count only while the option is checked: 5 in the box gives 5 when checked and 0
    // when not, though the box still shows 5.
    o.untilDoneMinutes =
        chkUntilDone->isChecked() ? static_cast<std::int16_t>(txtUntilDone->value()) : 0;
    return o;
}

}  // namespace velmora
