// The composition root: answers the command line, or builds the real
// services, makes sure only one program runs per folder, runs the start-up
// and then the event loop.
#include "app/commandline.h"
#include "app/singleinstance.h"
#include "app/taskrequests.h"
#include "platform/clock.h"
#include "platform/immediateprogramend.h"
#include "platform/notify/qtnotificationarea.h"
#include "platform/posixprogramstarter.h"
#include "platform/qt/qtmessageboxes.h"
#include "platform/qt/screenmetrics.h"
#include "platform/timeseededrandom.h"
#include "scheduler/frmtimer.h"
#include "scheduler/startup.h"
#include "ui/frmtasks.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <variant>

namespace {

// The running program of this folder, through its instance socket.
class InstanceProgram final : public velmora::RunningProgram {
  public:
    explicit InstanceProgram(const QString& folder) : instance_(folder) {}
    bool running() override { return instance_.primaryRunning(); }
    std::optional<QByteArray> ask(const QByteArray& request) override {
        return instance_.ask(request, 10000);
    }

  private:
    velmora::SingleInstance instance_;
};

void print(std::FILE* to, const QString& text) {
    if (!text.isEmpty()) std::fputs(text.toLocal8Bit().constData(), to);
}

// The command line without a display: no widgets are made.
int runCommandLine(int argc, char** argv, const velmora::Command& command) {
    QCoreApplication app(argc, argv);
    const QString folder = QCoreApplication::applicationDirPath();
    velmora::SystemClock clock;
    InstanceProgram program(folder);
    const velmora::CommandLineResult result =
        velmora::runCommand(command, velmora::CommandLineContext{folder, clock, program});
    print(stdout, result.out);
    print(stderr, result.err);
    return result.exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const auto parsed = velmora::parseCommandLine(arguments);
    if (const auto* done = std::get_if<velmora::CommandLineResult>(&parsed)) {
        print(stdout, done->out);
        print(stderr, done->err);
        return done->exitCode;
    }
    const auto& command = std::get<velmora::Command>(parsed);
    if (command.kind != velmora::Command::Kind::Run) return runCommandLine(argc, argv, command);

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
    // Tasks added and removed from the command line: the collection is read
    // again at once, and an open list follows. The command line's next runs
    // count from the host's first minute still to check.
    velmora::TaskRequests requests(
        *startup.tasks(),
        [&startup] {
            if (velmora::frmTasks* list = startup.host()->tasksWindow()) list->RefreshList();
        },
        [&startup] { return startup.host()->firstMinuteToCheck(); });
    instance.setRequestHandler(
        [&requests](const QByteArray& line) { return requests.answer(line); });
    return app.exec();
}
