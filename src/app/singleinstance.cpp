// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/singleinstance.h"

#include "platform/apperror.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtDebug>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

namespace velmora {

namespace {

const QByteArray Open = "open";
const QByteArray Ok = "ok";
// A peer that has not sent its request by then is dropped.
constexpr int PeerTimeoutMs = 2000;
// A start that finds this user's lock taken looks again for this long: two
// starts at one moment settle which one runs.
constexpr int LockRetryMs = 200;
// A start that finds the data folder held only by command lines (which hold
// it shared while they write the file themselves) waits this long for them.
constexpr int CommandLineWaitMs = 10000;
const char* const PeerTimerName = "velmora-peer-timer";

// The user on the other end of a connected local socket.
std::optional<uid_t> peerUid(qintptr fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (fd < 0 || getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
        len != sizeof cred) {
        return std::nullopt;
    }
    return cred.uid;
}

bool isSameUser(qintptr fd) {
    const auto uid = peerUid(fd);
    return uid && *uid == getuid();
}

void drop(QLocalSocket* peer) {
    peer->abort();
    peer->deleteLater();
}

// Whether the asker still waits for its answer. A peer that gave up closed
// its end: its request is then not carried out, so that a command line that
// reported no answer does not find its task added later after all.
bool stillWaiting(QLocalSocket* peer) {
    if (peer->state() != QLocalSocket::ConnectedState) return false;
    char c = 0;
    const ssize_t n =
        recv(static_cast<int>(peer->socketDescriptor()), &c, 1, MSG_PEEK | MSG_DONTWAIT);
    return n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
}

QByteArray nativePath(const QString& path) {
    return QFile::encodeName(path);
}

// Takes an exclusive flock on fd, trying again for up to waitMs. A lock held
// only shared is waited for up to sharedWaitMs instead.
bool lockExclusive(int fd, int waitMs, int sharedWaitMs) {
    QElapsedTimer waited;
    waited.start();
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        int limit = waitMs;
        if (sharedWaitMs > waitMs && flock(fd, LOCK_SH | LOCK_NB) == 0) {
            flock(fd, LOCK_UN);
            limit = sharedWaitMs;
        }
        if (waited.elapsed() >= limit) return false;
        QThread::msleep(10);
    }
    return true;
}

// Whether somebody holds an exclusive flock on the file or folder at path.
bool heldExclusively(const QByteArray& path, int flags) {
    const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0) return false;
    const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);  // also lets go of the shared lock when it was taken
    return held;
}

// Removes what programs of this user left in the runtime folder: the socket
// and lock file of each name whose lock nobody holds (a killed program's
// socket, the lock file of a folder no longer used). The lock is held while
// both go, so a start that opened the old lock file finds it gone (see
// tryBecomePrimary) instead of listening where nobody looks.
void removeLeftovers(const QString& runtimeFolder, const QString& ownName) {
    const QDir dir(runtimeFolder);
    // Picked by prefix rather than by a name filter, which would compile a
    // regular expression (and map its library's pages) at every start.
    QStringList names;
    for (const QString& entry : dir.entryList(QDir::Files | QDir::System | QDir::Hidden))
        if (entry.startsWith(QLatin1String("velmora-"))) names << entry;
    for (const QString& entry : names) {
        QString name = entry;
        if (name.endsWith(QStringLiteral(".lock"))) name.chop(5);
        if (name == ownName || name.size() != 8 + 32) continue;
        if (entry != name && names.contains(name)) continue;  // seen with its socket
        const QByteArray socket = QFile::encodeName(dir.filePath(name));
        const QByteArray lock = socket + ".lock";
        const int fd = open(lock.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            // A live program makes its lock file before its socket.
            if (errno == ENOENT) unlink(socket.constData());
            continue;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            struct stat st {};
            if (lstat(socket.constData(), &st) == 0 && S_ISSOCK(st.st_mode))
                unlink(socket.constData());
            unlink(lock.constData());
        }
        close(fd);
    }
}

// Whether fd is still the file at path (not one removed meanwhile).
bool stillAt(int fd, const QByteArray& path) {
    struct stat open {
    }, there{};
    return fstat(fd, &open) == 0 && lstat(path.constData(), &there) == 0 &&
           open.st_dev == there.st_dev && open.st_ino == there.st_ino;
}

}  // namespace

SingleInstance::SingleInstance(const QString& dataFolder, QObject* parent)
    : SingleInstance(dataFolder, QStringLiteral("/tmp"), parent) {}

SingleInstance::SingleInstance(const QString& dataFolder, const QString& runtimeBase,
                               QObject* parent)
    : QObject(parent), folder_(dataFolder) {
    const RuntimeFolder folder = runtimeFolder(runtimeBase);
    problem_ = folder.problem;
    if (!folder.path.isEmpty())
        socketPath_ = folder.path + QLatin1Char('/') + serverName(dataFolder);
}

SingleInstance::~SingleInstance() {
    // The socket file goes with the server; the lock file too, removed while
    // it is still held: a start that opened it meanwhile finds it gone when
    // it gets the lock, and opens a new one (tryBecomePrimary).
    delete server_;
    server_ = nullptr;
    if (folderLockFd_ >= 0) close(folderLockFd_);
    if (userLockFd_ >= 0) {
        const QByteArray lock = nativePath(lockPath());
        if (stillAt(userLockFd_, lock)) unlink(lock.constData());
        close(userLockFd_);
    }
}

QString SingleInstance::serverName(const QString& dataFolder) {
    const QFileInfo info(dataFolder);
    QString path = info.canonicalFilePath();
    if (path.isEmpty()) path = QDir::cleanPath(info.absoluteFilePath());
    QByteArray key = path.toUtf8();
    key += '\0';
    key += QByteArray::number(static_cast<qulonglong>(getuid()));
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex();
    return QStringLiteral("velmora-") + QString::fromLatin1(hash.left(32));
}

SingleInstance::RuntimeFolder SingleInstance::runtimeFolder(const QString& base) {
    const QString path = base + QStringLiteral("/velmora-") + QString::number(getuid());
    const QByteArray native = nativePath(path);
    const auto failed = [&](const QString& what) {
        return RuntimeFolder{{}, what.arg(path, qt_error_string(errno))};
    };
    if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return failed(QStringLiteral("нельзя создать папку %1 (%2)"));
    // Not followed through a link: the folder itself must be ours.
    const int fd = open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return failed(QStringLiteral("%1 — не папка (%2)"));
    struct stat st {};
    RuntimeFolder result{path, {}};
    if (fstat(fd, &st) != 0) {
        result = failed(QStringLiteral("нельзя прочитать свойства %1 (%2)"));
    } else if (st.st_uid != getuid()) {
        const passwd* owner = getpwuid(st.st_uid);
        const QString who = owner && owner->pw_name
                                ? QStringLiteral("%1, uid %2")
                                      .arg(QString::fromLocal8Bit(owner->pw_name))
                                      .arg(static_cast<qulonglong>(st.st_uid))
                                : QStringLiteral("uid %1").arg(static_cast<qulonglong>(st.st_uid));
        result = {{},
                  QStringLiteral("папка %1 — не ваша: её создал другой пользователь (%2)")
                      .arg(path, who)};
    } else if ((st.st_mode & 0777) != 0700 && fchmod(fd, 0700) != 0) {
        result = failed(QStringLiteral("нельзя закрыть папку %1 для других (%2)"));
    }
    close(fd);
    return result;
}

QString SingleInstance::lockPath() const {
    return socketPath_.isEmpty() ? QString() : socketPath_ + QStringLiteral(".lock");
}

bool SingleInstance::isPrimary() const {
    return primary_;
}

void SingleInstance::setRequestHandler(RequestHandler handler) {
    handler_ = std::move(handler);
}

SingleInstance::Start SingleInstance::tryBecomePrimary() {
    if (primary_) return Start::Primary;
    // This user's lock first: a program of ours on the folder is asked to
    // open, not refused.
    QString unreachable = problem_;  // why no socket will be made
    if (!socketPath_.isEmpty()) {
        const QByteArray lock = nativePath(lockPath());
        // A lock file removed as a leftover while it was being locked is
        // opened anew.
        for (int attempt = 0; attempt < 5 && userLockFd_ < 0; ++attempt) {
            const int fd = open(lock.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0) {
                unreachable = QStringLiteral("нельзя открыть %1 (%2)")
                                  .arg(QFile::decodeName(lock), qt_error_string(errno));
                break;
            }
            if (!lockExclusive(fd, LockRetryMs, 0)) {
                close(fd);
                return Start::Secondary;
            }
            if (stillAt(fd, lock))
                userLockFd_ = fd;
            else
                close(fd);
        }
        if (userLockFd_ < 0 && unreachable.isEmpty())
            unreachable = QStringLiteral("файл %1 всё время удаляют").arg(QFile::decodeName(lock));
    }

    // The data folder's own lock: one scheduler per tasks.mdb, whoever runs it.
    if (folderLockFd_ >= 0) close(folderLockFd_);  // a command line's shared hold
    folderLockFd_ = -1;
    QString unguarded;
    const QByteArray folder = nativePath(folder_);
    const int fd = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        unguarded = QStringLiteral(
                        "нельзя открыть папку %1 (%2): вторая программа на ней "
                        "не будет замечена")
                        .arg(folder_, qt_error_string(errno));
    } else if (!lockExclusive(fd, LockRetryMs, CommandLineWaitMs)) {
        close(fd);
        if (userLockFd_ >= 0) close(userLockFd_);
        userLockFd_ = -1;
        problem_ = QStringLiteral(
                       "папку %1 уже обслуживает другая запущенная Velmora (другого "
                       "пользователя или открытая под другим путём); вторая запускала бы "
                       "каждую задачу дважды, поэтому эта не запущена")
                       .arg(folder_);
        return Start::Refused;
    } else {
        folderLockFd_ = fd;
    }
    primary_ = true;
    problem_ = unguarded;
    const auto warn = [this](const QString& text) {
        if (!problem_.isEmpty()) problem_ += QStringLiteral("; ");
        problem_ += text;
    };
    if (userLockFd_ < 0) {
        warn(QStringLiteral("второй запуск и команды --add и --remove не достучатся до этой "
                            "программы: ") +
             unreachable);
        return Start::Primary;
    }

    // Whatever socket file is there was left by a program that no longer
    // holds the lock, so it is dead; so are those of other names whose lock
    // nobody holds.
    QLocalServer::removeServer(socketPath_);
    removeLeftovers(QFileInfo(socketPath_).path(), QFileInfo(socketPath_).fileName());
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath_)) {
        warn(QStringLiteral("нельзя открыть сокет %1 (%2): второй запуск и команды --add и "
                            "--remove не достучатся до этой программы")
                 .arg(socketPath_, server->errorString()));
        delete server;
        return Start::Primary;
    }
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    return Start::Primary;
}

bool SingleInstance::primaryRunning() {
    if (primary_) return true;
    if (folderLockFd_ >= 0) return false;  // held shared by us already
    const QByteArray folder = nativePath(folder_);
    const int fd = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    if (flock(fd, LOCK_SH | LOCK_NB) == 0) {
        folderLockFd_ = fd;
        return false;
    }
    const bool held = errno == EWOULDBLOCK;
    close(fd);
    return held;
}

bool SingleInstance::userLockHeld() const {
    return !socketPath_.isEmpty() && heldExclusively(nativePath(lockPath()), O_NOFOLLOW);
}

void SingleInstance::onNewConnection() {
    while (QLocalSocket* peer = server_->nextPendingConnection()) {
        if (!isSameUser(peer->socketDescriptor())) {
            drop(peer);
            continue;
        }
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] { onReadyRead(peer); });
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        auto* timer = new QTimer(peer);
        timer->setObjectName(QLatin1String(PeerTimerName));
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, peer, [peer] { drop(peer); });
        timer->start(PeerTimeoutMs);
    }
}

void SingleInstance::onReadyRead(QLocalSocket* peer) {
    if (peer->property("answered").toBool()) {
        peer->readAll();  // one request per connection
        return;
    }
    const QByteArray got = peer->peek(MaxRequest + 1);
    const qsizetype end = got.indexOf('\n');
    if (end < 0) {
        if (got.size() > MaxRequest) drop(peer);
        return;  // the rest of the line is still on its way
    }
    peer->read(end + 1);
    peer->setProperty("answered", true);
    // The time limit is for sending the request, not for answering it.
    if (auto* timer = peer->findChild<QTimer*>(QLatin1String(PeerTimerName))) timer->stop();
    if (!stillWaiting(peer)) {
        drop(peer);
        return;
    }
    const QByteArray request = got.left(end);
    const bool open = request == Open;
    // The handler may open a box, and its event loop may close and delete
    // the peer meanwhile.
    const QPointer<QLocalSocket> alive(peer);
    QByteArray answer;
    if (open) {
        answer = Ok;
    } else if (handler_) {
        try {
            answer = handler_(request);
        } catch (const AppError& e) {
            // The program's own errors say what failed; the asker shows it.
            answer = "error " + e.description().toUtf8();
        } catch (...) {
            // Anything else is a fault of ours, with no words for the user.
            answer = "error запрос не выполнен";
        }
    } else {
        answer = "error неизвестный запрос";
    }
    if (alive && alive->state() == QLocalSocket::ConnectedState) {
        answer.replace('\n', ' ');
        alive->write(answer + '\n');
        alive->flush();
        alive->disconnectFromServer();  // after the answer is written
    }
    if (open) emit openRequested();
}

InstanceReply SingleInstance::ask(const QByteArray& request, int timeoutMs) {
    using Outcome = InstanceReply::Outcome;
    // Without a runtime folder of ours no program of ours listens anywhere:
    // one that runs the folder is unreachable, for the reason the folder gives.
    if (socketPath_.isEmpty())
        return {heldExclusively(nativePath(folder_), O_DIRECTORY) ? Outcome::Unreachable
                                                                  : Outcome::NotDelivered,
                problem_.toUtf8()};
    // Nobody of ours on the folder: another user's program, or none.
    if (!userLockHeld())
        return {heldExclusively(nativePath(folder_), O_DIRECTORY) ? Outcome::NotDeliveredOtherUser
                                                                  : Outcome::NotDelivered,
                {}};
    QElapsedTimer clock;
    clock.start();
    const auto left = [&] { return std::max(0, timeoutMs - static_cast<int>(clock.elapsed())); };

    QLocalSocket socket;
    // The holder of the lock may not be listening yet: try again until the time is up.
    for (;;) {
        socket.connectToServer(socketPath_);
        if (socket.waitForConnected(left())) break;
        socket.abort();
        if (left() == 0) return {Outcome::NotDelivered, {}};
        QThread::msleep(static_cast<unsigned long>(std::min(20, left())));
    }
    // Whoever listens there must be this user's own program.
    if (!isSameUser(socket.socketDescriptor())) return {Outcome::NotDelivered, {}};
    // From here on the request may be carried out, so no answer means "unknown".
    socket.write(request + '\n');
    if (!socket.waitForBytesWritten(left())) return {Outcome::NoAnswer, {}};
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() <= MaxRequest) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(left())) break;
        answer += socket.readAll();
    }
    const qsizetype end = answer.indexOf('\n');
    if (end < 0) return {Outcome::NoAnswer, {}};
    return {Outcome::Answered, answer.left(end)};
}

bool SingleInstance::askPrimaryToOpen(int timeoutMs) {
    const InstanceReply reply = ask(Open, timeoutMs);
    return reply.answered() && reply.line == Ok;
}

}  // namespace velmora
