// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/qtmessageboxes.h"

#include "platform/linebreaks.h"

#include <QMessageBox>
#include <QPushButton>

namespace velmora {

MsgResult QtMessageBoxes::show(const QString& text, const QString& title, MsgIcon icon,
                               MsgButtons buttons) {
    QMessageBox box;
    box.setWindowTitle(title);
    box.setText(plainLineBreaks(text));
    // Keeps Qt from detecting rich text: a "<b>" in the message is shown as typed.
    box.setTextFormat(Qt::PlainText);
    switch (icon) {
        case MsgIcon::Critical:
            box.setIcon(QMessageBox::Critical);
            break;
        case MsgIcon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case MsgIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case MsgIcon::None:
            box.setIcon(QMessageBox::NoIcon);
            break;
    }
    // Any value other than YesNo gets the single OK button below, and the result is then Ok
    // however the box is closed.
    if (buttons == MsgButtons::YesNo) {
        QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
        box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
        // Enter pressed straight away answers yes.
        box.setDefaultButton(yes);
        box.exec();
        // The buttons are added by role, so the answer is read from the clicked button and not
        // from exec's return value. Escape or closing the window counts as the button with NoRole,
        // hence No.
        return box.clickedButton() == static_cast<QAbstractButton*>(yes) ? MsgResult::Yes
                                                                         : MsgResult::No;
    }
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
    return MsgResult::Ok;
}

}  // namespace velmora
