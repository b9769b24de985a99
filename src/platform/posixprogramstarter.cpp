// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posixprogramstarter.h"
#include "platform/systemerrors.h"

#include "platform/apperror.h"
#include "platform/commandwords.h"
#include "platform/programpath.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

namespace velmora {

namespace {

AppError startError(int err, const QString& program) {
    const QString reason = systemErrorText(err);
    const QString name = QStringLiteral("«") + program + QStringLiteral("»");
    switch (err) {
        case ENOENT:
        case ENOTDIR:
            return {errnum::FileNotFound, QStringLiteral("Файл программы не найден: ") + name +
                                              QStringLiteral(" (") + reason + QStringLiteral(")")};
        case EACCES:
        case EPERM:
        case EISDIR:
            return {errnum::PathFileAccess, QStringLiteral("Нет доступа к файлу программы: ") +
                                                name + QStringLiteral(" (") + reason +
                                                QStringLiteral(")")};
        case ENOMEM:
        case EAGAIN:
            return {errnum::OutOfMemory,
                    QStringLiteral("Недостаточно памяти для запуска программы ") + name +
                        QStringLiteral(" (") + reason + QStringLiteral(")")};
        default:
            return {errnum::InvalidCall, QStringLiteral("Не удаётся запустить программу ") + name +
                                             QStringLiteral(" (") + reason + QStringLiteral(")")};
    }
}

void reportAndExit(int fd, int err) {
    // The parent reads the number; nothing else is safe to do here.
    [[maybe_unused]] const ssize_t n = ::write(fd, &err, sizeof err);
    _exit(127);
}

// In the program's process, before it is executed: the signal mask and the
// dispositions this program changed go back to their defaults, and no
// descriptor except the standard three reaches the new program.
void resetProcessState() {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
}

}  // namespace

// One started program whose end is awaited: its process descriptor and the
// notifier that tells the event loop it became readable (the program ended).
// Without a descriptor (an old kernel) the poll looks for the end instead.
struct PosixProgramStarter::Watch {
    int pidfd = -1;
    std::unique_ptr<QSocketNotifier> notifier;

    ~Watch() {
        notifier.reset();
        if (pidfd >= 0) ::close(pidfd);
    }
};

PosixProgramStarter::PosixProgramStarter() = default;

// Programs still running stay children of this process until it ends; init
// reaps them then.
PosixProgramStarter::~PosixProgramStarter() = default;

std::int64_t PosixProgramStarter::start(const QString& commandLine) {
    QByteArrayList args = splitCommandLine(commandLine);
    if (args.isEmpty() || args.front().isEmpty()) {
        throw AppError(errnum::InvalidCall,
                       QStringLiteral("Программа не указана в командной строке «") + commandLine +
                           QStringLiteral("»"));
    }
    const QString program = QFile::decodeName(args.front());

    int err = 0;
    const std::string path = programPath(args.front().toStdString(), err);
    if (err != 0) throw startError(err, program);

    // Everything the child needs is prepared here: after fork it only makes
    // system calls.
    std::vector<char*> argv;
    argv.reserve(static_cast<std::size_t>(args.size()) + 1);
    for (QByteArray& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw startError(errno, program);

    const pid_t child = ::fork();
    if (child < 0) {
        const int e = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        throw startError(e, program);
    }
    if (child == 0) {
        ::close(fds[0]);
        if (::setsid() < 0) reportAndExit(fds[1], errno);
        resetProcessState();
        ::execve(path.c_str(), argv.data(), environ);
        reportAndExit(fds[1], errno);
    }

    ::close(fds[1]);
    // The write end closes when the program has been executed (close on
    // exec); before that, a failure sends its error number.
    int childErr = 0;
    ssize_t n = 0;
    do {
        n = ::read(fds[0], &childErr, sizeof childErr);
    } while (n < 0 && errno == EINTR);
    ::close(fds[0]);
    if (n != 0) {
        // The child ends right after it reported: reaped here.
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        throw startError(n == static_cast<ssize_t>(sizeof childErr) ? childErr : EIO, program);
    }
    watch(child);
    return child;
}

void PosixProgramStarter::watch(pid_t pid) {
    auto w = std::make_unique<Watch>();
    w->pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (w->pidfd >= 0) {
        w->notifier = std::make_unique<QSocketNotifier>(w->pidfd, QSocketNotifier::Read);
        QObject::connect(w->notifier.get(), &QSocketNotifier::activated, w->notifier.get(),
                         [this, pid] { reap(pid); });
    } else if (!poll_) {
        poll_ = std::make_unique<QTimer>();
        poll_->setInterval(1000);
        QObject::connect(poll_.get(), &QTimer::timeout, poll_.get(), [this] { pollUnwatched(); });
        poll_->start();
    }
    watched_[pid] = std::move(w);
}

bool PosixProgramStarter::reap(pid_t pid) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG) != 0) {
        // Reaped elsewhere (a handler of SIGCHLD set to ignore): nothing to tell.
        if (errno != ECHILD) return false;
        forget(pid);
        return true;
    }
    if (info.si_pid == 0) return false;  // still running
    const bool signaled = info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED;
    const ProgramExit exit{signaled, info.si_status};
    forget(pid);
    if (ended) ended(pid, exit);
    return true;
}

void PosixProgramStarter::forget(pid_t pid) {
    const auto it = watched_.find(pid);
    if (it == watched_.end()) return;
    // The notifier may be the one whose signal called here: it goes once
    // that signal has returned, disabled so that the closed descriptor is
    // not watched meanwhile.
    if (QSocketNotifier* n = it->second->notifier.release()) {
        n->setEnabled(false);
        n->deleteLater();
    }
    watched_.erase(it);
}

void PosixProgramStarter::pollUnwatched() {
    std::vector<pid_t> polled;
    for (const auto& [pid, w] : watched_)
        if (!w->notifier) polled.push_back(pid);
    for (const pid_t pid : polled) reap(pid);
}

}  // namespace velmora
