#include "scheduler/startup.h"

#include "platform/clock.h"
#include "platform/qtmessageboxes.h"
#include "tasks/clstasks.h"
#include "tasks/weekdaynames.h"

#include <QApplication>

namespace velmora {

int runVelmora(int argc, char** argv) {
    QApplication app(argc, argv);
    SystemClock clock;
    QtMessageBoxes boxes;
    fillWeekdayNames();
    clsTasks tasks(QCoreApplication::applicationDirPath(), clock, boxes);
    tasks.Load();
    return 0;
}

}  // namespace velmora
