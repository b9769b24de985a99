// SPDX-License-Identifier: GPL-3.0-or-later
#include "eventloop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace velmora::testing {

bool eventually(const std::function<bool()>& done) {
    QDeadlineTimer deadline(5000);
    // The condition is tested before the deadline, so one that already holds succeeds without
    // running any events.
    while (!done()) {
        if (deadline.hasExpired()) return false;
        // Returns early when nothing is pending; 20 ms only bounds one pass over a busy queue.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void settle() {
    QDeadlineTimer deadline(200);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace velmora::testing
