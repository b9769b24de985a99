// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/messageboxes.h"

namespace velmora {

// Message boxes as modal QMessageBox windows.
class QtMessageBoxes final : public MessageBoxes {
  public:
    MsgResult show(const QString& text, const QString& title, MsgIcon icon,
                   MsgButtons buttons) override;
};

}  // namespace velmora
