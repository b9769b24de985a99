// The composition root: builds the real services, makes sure only one
// program runs per folder, runs the start-up and then the event loop.
#include "platform/clock.h"
#include "platform/immediateprogramend.h"
#include "platform/posixprogramstarter.h"
#include "platform/qtmessageboxes.h"
#include "platform/qtnotificationarea.h"
#include "platform/screenmetrics.h"
#include "platform/timeseededrandom.h"
#include "scheduler/frmtimer.h"
#include "scheduler/singleinstance.h"
#include "scheduler/startup.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The task list window only hides when closed; the program lives in the tray.
    QApplication::setQuitOnLastWindowClosed(false);
    const QString folder = QCoreApplication::applicationDirPath();

    // A second program on the same tasks.mdb would fire every task twice:
    // it asks the running one to open its task list instead.
    velmora::SingleInstance instance(folder);
    if (!instance.tryBecomePrimary()) {
        if (!instance.askPrimaryToOpen(3000))
            std::fputs("Velmora: запущенная программа не отвечает\n", stderr);
        return 0;
    }

    velmora::SystemClock clock;
    velmora::QtMessageBoxes boxes;
    velmora::QtNotificationArea area;
    velmora::PosixProgramStarter starter;
    velmora::TimeSeededRandom random;
    velmora::ImmediateProgramEnd programEnd;
    const velmora::HostServices services{
        clock, boxes, area, starter, random, programEnd, &velmora::twipsPerPixelX};

    velmora::Startup startup(folder, services);
    startup.Main();
    QObject::connect(&instance, &velmora::SingleInstance::openRequested, &app,
                     [&startup] { startup.host()->mnuTrayOpen_Click(); });
    return app.exec();
}
