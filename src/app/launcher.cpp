// SPDX-License-Identifier: GPL-3.0-or-later
// The program's executable: answers the command line with Qt Core, SQLite
// and the program's own libraries only, and for the tray program loads its
// module (traymodule.h), so that a --list maps none of the window toolkit's
// libraries.
#include "app/commandline.h"
#include "app/displaygiven.h"
#include "app/runcommand.h"
#include "app/singleinstance.h"
#include "app/taskrequests.h"
#include "app/traymodule.h"
#include "platform/clock.h"
#include "platform/programmodule.h"
#include "platform/qttexts.h"
#include "platform/tasksplace.h"
#include "tasks/taskstore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTranslator>

#include <cstdio>
#include <string_view>
#include <variant>

namespace {

// The running program of this folder, through its instance socket.
class InstanceProgram final : public velmora::RunningProgram {
  public:
    explicit InstanceProgram(const QString& folder) : instance_(folder) {}
    bool running() override { return instance_.primaryRunning(); }
    velmora::InstanceReply ask(const QByteArray& request, int timeoutMs) override {
        return instance_.ask(request, timeoutMs);
    }

  private:
    velmora::SingleInstance instance_;
};

void print(std::FILE* to, const QString& text) {
    if (!text.isEmpty()) std::fputs(text.toLocal8Bit().constData(), to);
}

// Where this user's tasks.mdb is: beside the program, or in the user's data
// folder for a system install.
velmora::TasksPlace programTasksPlace() {
    return velmora::tasksPlace(QCoreApplication::applicationDirPath(),
                               QStringLiteral(VELMORA_SYSTEM_BINDIR));
}

// The tray program that a start of --quick-window with none running begins:
// it opens its quick window once it is up (QuickWindowVariable). Detached,
// its output to nowhere, so the command ends at once and a terminal or a
// key binding's runner holds no pipe of it.
bool startWithQuickWindow(QString& why) {
    QProcess p;
    p.setProgram(QCoreApplication::applicationFilePath());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(velmora::QuickWindowVariable), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    if (p.startDetached()) return true;
    why = p.errorString();
    return false;
}

// The command line without a display: no widgets are made.
int runCommandLine(int argc, char** argv, const velmora::Command& command) {
    QCoreApplication app(argc, argv);
    // What Qt itself says (its file errors among them) in the interface's language too.
    QTranslator qtTexts;
    velmora::installQtTexts(app, qtTexts);
    const velmora::TasksPlace place = programTasksPlace();
    const QString& folder = place.folder;
    // Whatever reads or writes the tasks finds a new user's file in place.
    if (command.kind != velmora::Command::Kind::Help &&
        command.kind != velmora::Command::Kind::Version) {
        try {
            velmora::prepareTasksPlace(place);
        } catch (const velmora::AppError& e) {
            print(stderr,
                  QStringLiteral("velmora: ") + velmora::describeError(e) + QLatin1Char('\n'));
            return 1;
        }
    }
    velmora::SystemClock clock;
    InstanceProgram program(folder);
    velmora::CommandLineContext context{folder, clock, program};
    context.startWithQuickWindow = [](QString& why) { return startWithQuickWindow(why); };
    // The list as it is made; a file that fails half-way has the lines
    // before the row that failed printed, then the error.
    context.print = [](std::string_view lines) {
        std::fwrite(lines.data(), 1, lines.size(), stdout);
    };
    const velmora::CommandLineResult result = velmora::runCommand(command, context);
    std::fwrite(result.outUtf8.data(), 1, result.outUtf8.size(), stdout);
    print(stdout, result.out);
    print(stderr, result.err);
    return result.exitCode;
}

// A start without a usable display (a text console, ssh, a dead display):
// the running program of this user's folder opens its task list on its own
// screen; a running one that does not answer is named; with none running
// there is nothing to show the tray icon on, and the message says what works.
int runWithoutDisplay(int argc, char** argv, bool displaySet) {
    QCoreApplication app(argc, argv);
    const QString folder = programTasksPlace().folder;
    velmora::SingleInstance instance(folder);
    if (instance.primaryRunning()) {
        using Outcome = velmora::InstanceReply::Outcome;
        const velmora::InstanceReply reply = instance.ask("open", 3000);
        if (reply.answered() && reply.line == "ok") {
            print(stdout,
                  QStringLiteral("Velmora уже запущена: список задач открыт на её экране\n"));
            return 0;
        }
        QString why;
        switch (reply.outcome) {
            case Outcome::NotDeliveredOtherUser:
                why = QStringLiteral(
                          "папку задач %1 обслуживает другая Velmora (другого "
                          "пользователя или открытая под другим путём)")
                          .arg(folder);
                break;
            case Outcome::Unreachable:
                why = QStringLiteral("запущенная Velmora папки %1 недоступна: %2")
                          .arg(folder, QString::fromUtf8(reply.line));
                break;
            default:
                why = QStringLiteral("запущенная Velmora папки %1 не отвечает").arg(folder);
                break;
        }
        print(stderr,
              QStringLiteral("velmora: ") + why + QStringLiteral(": список задач не открыт\n"));
        return 1;
    }
    const QString noDisplay =
        displaySet
            ? QStringLiteral("дисплей недоступен (DISPLAY=%1, WAYLAND_DISPLAY=%2)")
                  .arg(qEnvironmentVariable("DISPLAY"), qEnvironmentVariable("WAYLAND_DISPLAY"))
            : QStringLiteral("нет дисплея (не заданы DISPLAY и WAYLAND_DISPLAY)");
    print(stderr, QStringLiteral("velmora: ") + noDisplay +
                      QStringLiteral(": программу в области уведомлений запускают в сеансе "
                                     "рабочего стола; --list, --next, --history, --add и --remove "
                                     "работают и без него (velmora --help)\n"));
    return 1;
}

// The tray program, from its module beside the program, in the package's
// folder beside its bin folder or in the install's.
int runTrayProgram(int argc, char** argv) {
    const QString programDir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    const velmora::ProgramModule module = velmora::ProgramModule::load(
        QString::fromLatin1(velmora::TrayModuleFile), velmora::TrayModuleEntry,
        velmora::programLibFolders(programDir, QStringLiteral(VELMORA_HELPER_DIR)));
    if (!module.loaded()) {
        print(stderr, QStringLiteral("velmora: ") + module.problem() +
                          QStringLiteral(": программа в области уведомлений не запущена\n"));
        return 1;
    }
    const int status = module.entryAs<velmora::TrayModuleFunction>()(argc, argv);
    return status == velmora::TrayDisplayDoesNotOpen ? runWithoutDisplay(argc, argv, true) : status;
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
    if (!velmora::displayGiven(arguments, QProcessEnvironment::systemEnvironment()))
        return runWithoutDisplay(argc, argv, false);
    return runTrayProgram(argc, argv);
}
