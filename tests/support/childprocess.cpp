// SPDX-License-Identifier: GPL-3.0-or-later
#include "childprocess.h"

#include <grp.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>

#include <chrono>
#include <thread>

namespace velmora::testing {

namespace {

// write() may take only part of the data, so the loop goes on from done. An error ends it
// silently, and the reader then sees a shorter text.
void writeAll(int fd, const QByteArray& data) {
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n =
            ::write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
        if (n <= 0) return;
        done += n;
    }
}

// Ends at end of file, which comes only once every write end is closed; the caller must close its
// own copy first.
QByteArray readAll(int fd) {
    QByteArray out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, n);
    }
    return out;
}

}  // namespace

QString runInChild(const std::function<QString()>& work, bool dropToNobody) {
    int fds[2];
    if (::pipe(fds) != 0) return QStringLiteral("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0) return QStringLiteral("fork failed");
    if (pid == 0) {
        ::close(fds[0]);
        QString result;
        // Groups and gid go before the uid, because after setuid the process may no longer change
        // them. Without root the step is skipped and work runs as the current user.
        if (dropToNobody && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            result = QStringLiteral("cannot drop to nobody");
        else
            result = work();
        // The child then leaves through _exit, so exit handlers and static destructors inherited
        // from the parent do not run in it.
        writeAll(fds[1], result.toUtf8());
        ::close(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    // Read before waitpid: a result larger than the pipe's buffer would block the child in write
    // while the parent waited for its end.
    const QByteArray out = readAll(fds[0]);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return QString::fromUtf8(out);
}

// The pipe up reports whether the lock was taken; closing down tells the child to let go. If a
// pipe or the fork fails, pid_ stays -1 and release() does nothing.
LockHolder::LockHolder(const QString& path, int releaseAfterMs) {
    int up[2];
    int down[2];
    if (::pipe(up) != 0 || ::pipe(down) != 0) return;
    const QByteArray name = QFile::encodeName(path);
    const pid_t pid = ::fork();
    if (pid < 0) return;
    if (pid == 0) {
        ::close(up[0]);
        ::close(down[1]);
        sqlite3* db = nullptr;
        char ok = '0';
        // Opened after the fork, since an SQLite connection must not be carried across one. BEGIN
        // EXCLUSIVE locks at once instead of at the first write.
        if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK)
            ok = '1';
        (void)!::write(up[1], &ok, 1);
        // The timed child does not watch the pipe: with 300 ms given, a release() after 100 ms
        // still waits about 200 ms.
        if (releaseAfterMs >= 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(releaseAfterMs));
        else
            (void)!::read(down[0], &ok, 1);  // until the parent releases or ends
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ::_exit(0);
    }
    ::close(up[1]);
    ::close(down[0]);
    pid_ = pid;
    toChild_ = down[1];
    char ok = '0';
    // Blocks until the child has reported, so the lock is already held when the constructor
    // returns. A child that died gives end of file, and locked_ stays false.
    locked_ = ::read(up[0], &ok, 1) == 1 && ok == '1';
    ::close(up[0]);
}

LockHolder::~LockHolder() {
    release();
}

void LockHolder::release() {
    if (pid_ < 0) return;
    ::close(toChild_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Makes a second release(), such as the destructor's, return at once.
    pid_ = -1;
}

}  // namespace velmora::testing
