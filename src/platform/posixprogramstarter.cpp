// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posixprogramstarter.h"

#include "platform/commandchild.h"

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
    // The line is expanded in the child that executes its program: nothing
    // wordexp does there reaches this process.
    const ExpansionOutcome started = expandInChild(commandLine, true);
    const auto child = static_cast<pid_t>(started.pid);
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
