#include "app/singleinstance.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QtDebug>

#include <fcntl.h>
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
// A start that finds the lock taken looks again for this long: a command
// line that only peeks at the lock holds it for an instant.
constexpr int LockRetryMs = 200;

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

QByteArray nativePath(const QString& path) {
    return QFile::encodeName(path);
}

// $XDG_RUNTIME_DIR when it is a folder of this user that nobody else may enter.
QString xdgRuntimeFolder() {
    const QByteArray env = qgetenv("XDG_RUNTIME_DIR");
    if (env.isEmpty() || !env.startsWith('/')) return {};
    struct stat st {};
    if (stat(env.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 077) != 0) {
        return {};
    }
    return QFile::decodeName(env);
}

// "velmora-UID" under the temporary folder, made or tightened to 0700; the
// reason when it cannot be used.
SingleInstance::RuntimeFolder tempRuntimeFolder() {
    const QString path = QDir::tempPath() + QStringLiteral("/velmora-") + QString::number(getuid());
    const QByteArray native = nativePath(path);
    if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        return {{}, QStringLiteral("cannot create %1: %2").arg(path, qt_error_string(errno))};
    }
    // Not followed through a link: the folder itself must be ours.
    const int fd = open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return {{}, QStringLiteral("%1 is not a folder (%2)").arg(path, qt_error_string(errno))};
    }
    struct stat st {};
    SingleInstance::RuntimeFolder result{path, {}};
    if (fstat(fd, &st) != 0) {
        result = {{}, QStringLiteral("cannot examine %1: %2").arg(path, qt_error_string(errno))};
    } else if (st.st_uid != getuid()) {
        result = {{},
                  QStringLiteral("%1 belongs to another user (uid %2)")
                      .arg(path)
                      .arg(static_cast<qulonglong>(st.st_uid))};
    } else if ((st.st_mode & 0777) != 0700 && fchmod(fd, 0700) != 0) {
        result = {
            {},
            QStringLiteral("cannot close %1 to other users: %2").arg(path, qt_error_string(errno))};
    }
    close(fd);
    return result;
}

}  // namespace

SingleInstance::SingleInstance(const QString& programFolder, QObject* parent)
    : QObject(parent), name_(serverName(programFolder)) {
    const RuntimeFolder folder = runtimeFolder();
    problem_ = folder.problem;
    if (!folder.path.isEmpty()) socketPath_ = folder.path + QLatin1Char('/') + name_;
}

SingleInstance::~SingleInstance() {
    // The socket file goes with the server; the lock file stays, since
    // removing it could let a third start lock a file nobody else sees.
    delete server_;
    server_ = nullptr;
    if (lockFd_ >= 0) close(lockFd_);
}

QString SingleInstance::serverName(const QString& programFolder) {
    const QFileInfo info(programFolder);
    QString path = info.canonicalFilePath();
    if (path.isEmpty()) path = QDir::cleanPath(info.absoluteFilePath());
    QByteArray key = path.toUtf8();
    key += '\0';
    key += QByteArray::number(static_cast<qulonglong>(getuid()));
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex();
    return QStringLiteral("velmora-") + QString::fromLatin1(hash.left(32));
}

SingleInstance::RuntimeFolder SingleInstance::runtimeFolder() {
    const QString xdg = xdgRuntimeFolder();
    if (!xdg.isEmpty()) return {xdg, {}};
    return tempRuntimeFolder();
}

QString SingleInstance::lockPath() const {
    return socketPath_.isEmpty() ? QString() : socketPath_ + QStringLiteral(".lock");
}

bool SingleInstance::isPrimary() const {
    return lockFd_ >= 0;
}

void SingleInstance::setRequestHandler(RequestHandler handler) {
    handler_ = std::move(handler);
}

bool SingleInstance::tryBecomePrimary() {
    if (isPrimary()) return true;
    if (socketPath_.isEmpty()) {
        qWarning("Velmora: no private folder for the instance socket (%s); running without",
                 qPrintable(problem_));
        return true;
    }
    const QByteArray lock = nativePath(lockPath());
    const int fd = open(lock.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        qWarning("Velmora: cannot open %s (%s); running without a second-start guard",
                 lock.constData(), qPrintable(qt_error_string(errno)));
        return true;
    }
    QElapsedTimer waited;
    waited.start();
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            qWarning("Velmora: cannot lock %s (%s); running without a second-start guard",
                     lock.constData(), qPrintable(qt_error_string(errno)));
            close(fd);
            return true;
        }
        if (waited.elapsed() >= LockRetryMs) {
            close(fd);
            return false;
        }
        QThread::msleep(10);
    }
    lockFd_ = fd;

    // Whatever socket file is there was left by a program that no longer
    // holds the lock, so it is dead.
    QLocalServer::removeServer(socketPath_);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath_)) {
        qWarning("Velmora: cannot listen on %s (%s); a second start cannot reach this one",
                 qPrintable(socketPath_), qPrintable(server->errorString()));
        delete server;
        return true;
    }
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    return true;
}

bool SingleInstance::primaryRunning() const {
    if (socketPath_.isEmpty()) return false;
    const QByteArray lock = nativePath(lockPath());
    const int fd = open(lock.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);  // also lets go of the shared lock when it was taken
    return held;
}

void SingleInstance::onNewConnection() {
    while (QLocalSocket* peer = server_->nextPendingConnection()) {
        if (!isSameUser(peer->socketDescriptor())) {
            drop(peer);
            continue;
        }
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] { onReadyRead(peer); });
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        QTimer::singleShot(PeerTimeoutMs, peer, [peer] {
            if (peer->state() != QLocalSocket::UnconnectedState) drop(peer);
        });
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
    const QByteArray request = got.left(end);
    const bool open = request == Open;
    QByteArray answer;
    if (open) {
        answer = Ok;
    } else if (handler_) {
        try {
            answer = handler_(request);
        } catch (...) {
            answer = "error запрос не выполнен";
        }
    } else {
        answer = "error неизвестный запрос";
    }
    answer.replace('\n', ' ');
    peer->write(answer + '\n');
    peer->disconnectFromServer();  // after the answer is written
    if (open) emit openRequested();
}

std::optional<QByteArray> SingleInstance::ask(const QByteArray& request, int timeoutMs) {
    if (socketPath_.isEmpty()) return std::nullopt;
    QElapsedTimer clock;
    clock.start();
    const auto left = [&] { return std::max(0, timeoutMs - static_cast<int>(clock.elapsed())); };

    QLocalSocket socket;
    // The holder of the lock may not be listening yet: try again until the time is up.
    for (;;) {
        socket.connectToServer(socketPath_);
        if (socket.waitForConnected(left())) break;
        socket.abort();
        if (left() == 0) return std::nullopt;
        QThread::msleep(static_cast<unsigned long>(std::min(20, left())));
    }
    // Whoever listens there must be this user's own program.
    if (!isSameUser(socket.socketDescriptor())) return std::nullopt;
    socket.write(request + '\n');
    if (!socket.waitForBytesWritten(left())) return std::nullopt;
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() <= MaxRequest) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(left())) break;
        answer += socket.readAll();
    }
    const qsizetype end = answer.indexOf('\n');
    if (end < 0) return std::nullopt;
    return answer.left(end);
}

bool SingleInstance::askPrimaryToOpen(int timeoutMs) {
    const auto answer = ask(Open, timeoutMs);
    return answer && *answer == Ok;
}

}  // namespace velmora
