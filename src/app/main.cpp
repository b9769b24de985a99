// SPDX-License-Identifier: GPL-3.0-or-later
// The composition root of the tray program (its module, traymodule.h, which
// the executable loads for a start without a command): builds the real
// services, makes sure only one program runs per folder, runs the start-up
// and then the event loop.
#include "app/displaygiven.h"
#include "app/runcommand.h"
#include "app/singleinstance.h"
#include "app/synccommands.h"
#include "app/taskrequests.h"
#include "app/traymodule.h"
#include "platform/canberra/canberrasoundplayer.h"
#include "platform/clock.h"
#include "platform/helperwakealarm.h"
#include "platform/immediateprogramend.h"
#include "platform/logind/sleepwatch.h"
#include "platform/notify/qtnotificationarea.h"
#include "platform/notify/quietwatch.h"
#include "platform/posixprogramstarter.h"
#include "platform/programmodule.h"
#include "platform/qt/qtmessageboxes.h"
#include "platform/qt/screenmetrics.h"
#include "platform/qttexts.h"
#include "platform/tasksplace.h"
#include "platform/timeseededrandom.h"
#include "scheduler/frmtimer.h"
#include "scheduler/startup.h"
#include "sync/syncjournal.h"
#include "sync/syncservice.h"
#include "tasks/nextrun.h"
#include "tasks/taskstore.h"
#include "ui/frmsync.h"
#include "ui/frmtasks.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <QTranslator>

#include <fcntl.h>
#include <malloc.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <variant>

namespace {

void print(std::FILE* to, const QString& text) {
    if (!text.isEmpty()) std::fputs(text.toLocal8Bit().constData(), to);
}

// Where this user's tasks.mdb is: beside the program, or in the user's data
// folder for a system install. The one answer for the whole process.
velmora::TasksPlace programTasksPlace() {
    return velmora::tasksPlace(QCoreApplication::applicationDirPath(),
                               QStringLiteral(VELMORA_SYSTEM_BINDIR));
}

// How long the start-up check waits at most for the desktop to say whether
// it is quiet: a reminder caught up at start is then held back while quiet.
constexpr int QuietAnswerWaitMs = 1000;

// Whether a local socket answers at path (abstract: in the abstract namespace).
bool socketAnswers(const QByteArray& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const qsizetype offset = abstract ? 1 : 0;
    if (path.isEmpty() || path.size() + offset >= static_cast<qsizetype>(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path + offset, path.constData(), static_cast<std::size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    ::close(fd);
    return answers;
}

// A quick look: every display that is set has a local server listening
// (X: ":N" or "unix:N" on /tmp/.X11-unix/XN, and letting this program in;
// Wayland: its socket). Says nothing of other forms (a forwarded
// "localhost:10.0").
bool displaysListen() {
    const QString x = qEnvironmentVariable("DISPLAY");
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (x.isEmpty() && wayland.isEmpty()) return false;
    if (!x.isEmpty()) {
        const qsizetype colon = x.lastIndexOf(QLatin1Char(':'));
        const QString host = x.left(colon);
        const QString number = x.mid(colon + 1).section(QLatin1Char('.'), 0, 0);
        bool numeric = false;
        number.toUInt(&numeric);
        if (colon < 0 || !numeric || !(host.isEmpty() || host == QLatin1String("unix")))
            return false;
        const QByteArray path = "/tmp/.X11-unix/X" + number.toLatin1();
        if (!socketAnswers(path, true) && !socketAnswers(path, false)) return false;
        // A server that listens but does not let us in (a stale or wrong
        // XAUTHORITY cookie): the toolkit would end the process.
        xcb_connection_t* connection = xcb_connect(x.toLocal8Bit().constData(), nullptr);
        const bool admitted = xcb_connection_has_error(connection) == 0;
        xcb_disconnect(connection);
        if (!admitted) return false;
    }
    if (!wayland.isEmpty()) {
        const QString path =
            wayland.startsWith(QLatin1Char('/'))
                ? wayland
                : qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1Char('/') + wayland;
        if (!socketAnswers(QFile::encodeName(path), false)) return false;
    }
    return true;
}

// Whether the window toolkit opens the display it is given. It ends a
// process whose display it cannot reach (status 134: a dead ssh forwarding,
// cron's DISPLAY=:0, a Wayland socket of a closed session). Where every
// display set has a local server listening that is taken as yes; otherwise
// the toolkit is tried in a child first, with the program's own platform
// choice.
bool displayOpens(int argc, char** argv) {
    if (displaysListen()) return true;
    const pid_t child = ::fork();
    if (child < 0) return true;  // cannot tell: the toolkit tries itself
    if (child == 0) {
        // The toolkit's own complaint is not ours to show.
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) ::dup2(null, STDERR_FILENO);
        QGuiApplication probe(argc, argv);
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return true;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

VELMORA_MODULE_STAMP()

extern "C" __attribute__((visibility("default"))) int velmora_tray_main(int argc, char** argv) {
    using velmora::QuickWindowVariable;
    // Asked for by a --quick-window that found no program running; not
    // passed on to the programs the tasks start.
    const bool quickWindow = qEnvironmentVariableIsSet(QuickWindowVariable);
    qunsetenv(QuickWindowVariable);
    // The executable has seen that a display is given.
    if (!displayOpens(argc, argv)) return velmora::TrayDisplayDoesNotOpen;

    QApplication app(argc, argv);
    // Desktops tie the program's windows to its launcher velmora.desktop
    // (its name and icon in a task bar, the Wayland app id).
    QGuiApplication::setDesktopFileName(QStringLiteral("velmora"));
    QTranslator qtTexts;
    velmora::installQtTexts(app, qtTexts);
    // The task list window only hides when closed; the program lives in the tray.
    QApplication::setQuitOnLastWindowClosed(false);
    const velmora::TasksPlace place = programTasksPlace();
    const QString& folder = place.folder;

    velmora::QtMessageBoxes boxes;
    // A new user's data folder and empty task file, made before the folder
    // is locked for this program; when they cannot be made there is nothing
    // to schedule: the error box says why.
    if (!velmora::reportingErrors(boxes, [&place] { velmora::prepareTasksPlace(place); })) return 1;

    // A second program on the same tasks.mdb would fire every task twice:
    // it asks the running one to open its task list instead, or, when the
    // folder is held by a program it cannot ask, says so and ends.
    velmora::SingleInstance instance(folder);
    const auto refuse = [&boxes](const QString& why) {
        print(stderr, QStringLiteral("Velmora: ") + why + QLatin1Char('\n'));
        QString sentence = why;
        if (!sentence.isEmpty()) sentence[0] = sentence[0].toUpper();
        boxes.show(sentence, QStringLiteral("Velmora"), velmora::MsgIcon::Critical,
                   velmora::MsgButtons::Ok);
        return 1;
    };
    switch (instance.tryBecomePrimary()) {
        case velmora::SingleInstance::Start::Secondary:
            if (quickWindow) {
                const velmora::InstanceReply reply = instance.ask("quick-window", 3000);
                if (reply.answered() && reply.line == "ok") return 0;
            } else if (instance.askPrimaryToOpen(3000)) {
                return 0;
            }
            return refuse(QStringLiteral("Velmora уже запущена для папки %1, но не отвечает: "
                                         "список задач не открыт")
                              .arg(folder));
        case velmora::SingleInstance::Start::Refused:
            return refuse(instance.problem());
        case velmora::SingleInstance::Start::Primary:
            if (!instance.problem().isEmpty())
                print(stderr, QStringLiteral("Velmora: ") + instance.problem() + QLatin1Char('\n'));
            break;
    }

    velmora::SystemClock clock;
    // Before the area, which plays through it until its last balloon.
    velmora::CanberraSoundPlayer sound;
    velmora::QtNotificationArea area(sound);
    velmora::PosixProgramStarter starter;
    velmora::TimeSeededRandom random;
    velmora::ImmediateProgramEnd programEnd;
    // The desktop's «Не беспокоить», followed from its own settings.
    std::unique_ptr<velmora::QuietWatch> quiet;
    if (QDBusConnection::sessionBus().isConnected())
        quiet = std::make_unique<velmora::QuietWatch>(QDBusConnection::sessionBus(),
                                                      velmora::QuietWatch::gsettingsReader());
    // A machine set up with --no-alarms syncs and fires nothing.
    const velmora::SyncService* syncing = nullptr;
    const velmora::HostServices services{clock,
                                         boxes,
                                         area,
                                         starter,
                                         random,
                                         programEnd,
                                         &velmora::twipsPerPixelX,
                                         [&quiet] { return quiet && quiet->quiet(); },
                                         [&syncing] { return syncing && syncing->noAlarms(); },
                                         [&quiet](std::function<void()> known) {
                                             if (quiet)
                                                 quiet->whenKnown(std::move(known),
                                                                  QuietAnswerWaitMs);
                                             else
                                                 known();
                                         }};

    velmora::Startup startup(folder, services);

    // Reachable from the moment the folder is ours, also while a box of the
    // start-up waits: requests go to the collection as soon as it exists, and
    // an "open" before the host window exists opens the list once it does.
    bool openLater = false;
    bool quickLater = quickWindow;
    QObject::connect(&instance, &velmora::SingleInstance::openRequested, &app, [&] {
        if (velmora::frmTimer* host = startup.host())
            host->mnuTrayOpen_Click();
        else
            openLater = true;
    });
    // Tasks added and removed from the command line: the collection is read
    // again at once, and an open list follows. The command line's next runs
    // count from the host's first minute still to check (before the host
    // exists, a program's just started).
    std::unique_ptr<velmora::TaskRequests> requests;
    // The calendar sync: every five minutes, after changes, on --sync; a
    // sync that changed the file has the tasks read again.
    const velmora::TaskStore syncStore(folder, clock);
    velmora::SyncService sync(
        syncStore, folder,
        [&startup, &clock] {
            if (velmora::frmTimer* host = startup.host()) return host->firstMinuteToCheck();
            return velmora::firstMinuteOfNewStart(clock.now());
        },
        [&startup] {
            if (velmora::clsTasks* tasks = startup.tasks()) (void)tasks->reload();
            velmora::frmTimer* host = startup.host();
            if (velmora::frmTasks* list = host ? host->tasksWindow() : nullptr) list->RefreshList();
            if (host) host->wakeChanged();
        });
    // Its failures (once each) and conflicts go to the journal.
    sync.toJournal = [&startup, &clock](const QString& previousError,
                                        const velmora::SyncResult& r) {
        if (velmora::frmTimer* host = startup.host())
            host->noteInJournal(velmora::syncJournalEntries(previousError, r, clock.now()));
    };
    syncing = &sync;
    instance.setRequestHandler([&](const QByteArray& line) -> QByteArray {
        if (line == "sync" || line.startsWith("sync-result "))
            return velmora::answerSyncRequest(sync, line);
        if (line == "quick-window") {
            // Opened after the answer has gone, so the asker never waits on a window.
            QTimer::singleShot(0, &app, [&] {
                if (velmora::frmTimer* host = startup.host())
                    host->openQuickWindow();
                else
                    quickLater = true;
            });
            return "ok";
        }
        if (!requests) {
            if (!startup.tasks()) return "error Velmora ещё запускается; повторите команду";
            requests = std::make_unique<velmora::TaskRequests>(
                *startup.tasks(),
                [&startup, &sync] {
                    velmora::frmTimer* host = startup.host();
                    if (velmora::frmTasks* list = host ? host->tasksWindow() : nullptr)
                        list->RefreshList();
                    if (host) host->wakeChanged();
                    sync.localChange();
                },
                [&startup, &clock] {
                    if (velmora::frmTimer* host = startup.host()) return host->firstMinuteToCheck();
                    return velmora::firstMinuteOfNewStart(clock.now());
                });
        }
        return requests->answer(line);
    });

    startup.Main();
    // The wake alarm through the helper beside the program or in the
    // package's folder, and logind's word before and after each sleep.
    velmora::HelperWakeAlarm wakeAlarm(
        velmora::findWakeHelper(QCoreApplication::applicationDirPath(),
                                QStringLiteral(VELMORA_HELPER_DIR)),
        QString::fromLatin1(velmora::WakeRtcFile));
    std::unique_ptr<velmora::SleepWatch> sleepWatch;
    if (velmora::frmTimer* host = startup.host()) {
        host->setWakeAlarm(&wakeAlarm);
        // A reminder marked done here or by the command line reaches the
        // other machines with the sync a few seconds later.
        host->untilDone().listen([&sync](const velmora::MarkedDone&) { sync.localChange(); });
        sleepWatch = std::make_unique<velmora::SleepWatch>(
            QDBusConnection::systemBus(), [host] { host->beforeSleep(1000); },
            [host] { host->afterSleep(); });
    }
    if (velmora::frmTimer* host = startup.host(); host && quiet)
        QObject::connect(quiet.get(), &velmora::QuietWatch::quietChanged, &app,
                         [host](bool on) { host->quietChanged(on); });
    // The sync window, made when the list's button asks and gone when closed
    // (the password typed into it with it).
    QPointer<velmora::frmSync> syncWindow;
    if (velmora::frmTimer* host = startup.host()) {
        host->tasksEdited = [&sync] { sync.localChange(); };
        host->openSyncWindow = [&](QWidget* over) {
            if (!syncWindow) {
                syncWindow = new velmora::frmSync(syncStore, folder, sync, boxes, over);
                syncWindow->setAttribute(Qt::WA_DeleteOnClose);
            }
            syncWindow->show();
            syncWindow->raise();
            syncWindow->activateWindow();
        };
    }
    sync.start();
    // What the start-up freed (the rows read, the first check's texts) goes
    // back to the system once the loop runs, instead of staying resident.
    QTimer::singleShot(0, &app, [] { ::malloc_trim(0); });
    if (openLater && startup.host()) startup.host()->mnuTrayOpen_Click();
    if (quickLater && startup.host()) startup.host()->openQuickWindow();
    return app.exec();
}
