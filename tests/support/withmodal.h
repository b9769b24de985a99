// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace velmora::testing {

// Runs a command that may open a modal dialog of type Dialog (a modal wait of
// its own, exec). The dialog it opens is given to answer and then hidden, so
// the modal wait always ends, also when the answer fails an assertion; the
// result is how many dialogs were answered (0 or 1). A command that opens
// none leaves nothing queued behind it.
template <typename Dialog>
int withModal(const std::function<void()>& command,
              const std::function<void(Dialog&)>& answer = {}) {
    auto seen = std::make_shared<int>(0);
    QTimer::singleShot(0, [seen, answer] {
        auto* dlg = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dlg) return;
        ++*seen;
        if (answer) answer(*dlg);
        dlg->hide();
    });
    command();
    QCoreApplication::processEvents();
    return *seen;
}

}  // namespace velmora::testing
