/*
 * Keeps one running program per user and program folder, with a local socket serving as both lock
 * and signal. tryBecomePrimary listens on a name derived from folder and user; a start that finds
 * the name taken can call askPrimaryToOpen, which sends a short request and waits for the answer.
 * The listening side answers a complete request and emits openRequested. Each end checks that the
 * other runs under its own user id before any data is exchanged.
 */
#include "scheduler/singleinstance.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QtDebug>

#include <sys/socket.h>
#include <unistd.h>

#include <optional>

namespace velmora {

namespace {

const QByteArray kRequest = "open\n";
const QByteArray kAnswer = "ok\n";
// A peer that has not sent its request by then is dropped.
constexpr int kPeerTimeoutMs = 2000;

// The user on the other end of a connected local socket.
std::optional<uid_t> peerUid(qintptr fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    // SO_PEERCRED reports what the kernel recorded about the peer, not something the peer sent.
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
    // Deletion is deferred because drop() can run inside a signal of this very socket.
    peer->deleteLater();
}

}  // namespace

SingleInstance::SingleInstance(const QString& programFolder, QObject* parent)
    : QObject(parent), name_(serverName(programFolder)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName(const QString& programFolder) {
    const QFileInfo info(programFolder);
    QString path = info.canonicalFilePath();
    // canonicalFilePath resolves links, so different paths to one folder give one name, but it is
    // empty for a folder that does not exist.
    if (path.isEmpty()) path = QDir::cleanPath(info.absoluteFilePath());
    // The abstract namespace is shared by every user: the user is part of
    // the name so that two users' programs never meet.
    QByteArray key = path.toUtf8();
    // The zero byte keeps the parts apart: without it "/a1" with user 5 and "/a" with user 15
    // would give the same key.
    key += '\0';
    key += QByteArray::number(static_cast<qulonglong>(getuid()));
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex();
    return QStringLiteral("velmora-") + QString::fromLatin1(hash.left(32));
}

bool SingleInstance::isPrimary() const {
    return server_ != nullptr && server_->isListening();
}

bool SingleInstance::tryBecomePrimary() {
    if (isPrimary()) return true;
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    if (!server->listen(name_)) {
        const bool taken = server->serverError() == QAbstractSocket::AddressInUseError;
        if (!taken) {
            qWarning("Velmora: cannot listen for a second start (%s); running without",
                     qPrintable(server->errorString()));
        }
        delete server;
        // Only a taken name counts as a refusal. After another failure the program may go on,
        // though isPrimary() stays false.
        return !taken;
    }
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    return true;
}

void SingleInstance::onNewConnection() {
    while (QLocalSocket* peer = server_->nextPendingConnection()) {
        if (!isSameUser(peer->socketDescriptor())) {
            drop(peer);
            continue;
        }
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] { onReadyRead(peer); });
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        // With peer as context, the timer lapses if the socket is deleted first.
        QTimer::singleShot(kPeerTimeoutMs, peer, [peer] {
            if (peer->state() != QLocalSocket::UnconnectedState) drop(peer);
        });
    }
}

void SingleInstance::onReadyRead(QLocalSocket* peer) {
    // peek leaves the bytes in place, so a request arriving in pieces is compared from its start
    // each time. The extra byte makes surplus data show up.
    const QByteArray got = peer->peek(kRequest.size() + 1);
    if (got.size() > kRequest.size() || !kRequest.startsWith(got)) {
        drop(peer);
        return;
    }
    if (got != kRequest) return;  // the rest of the line is still on its way
    peer->read(kRequest.size());
    peer->write(kAnswer);
    peer->disconnectFromServer();  // after the answer is written
    emit openRequested();
}

bool SingleInstance::askPrimaryToOpen(int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    // All waits share one budget: after 300 of 1000 ms, 700 remain. The floor of 0 matters because
    // Qt takes -1 as no limit.
    const auto left = [&] { return std::max(0, timeoutMs - static_cast<int>(clock.elapsed())); };

    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(name_);
    if (!socket.waitForConnected(left())) return false;
    // Whoever holds the name must be this user's own program.
    if (!isSameUser(socket.socketDescriptor())) return false;
    socket.write(kRequest);
    if (!socket.waitForBytesWritten(left())) return false;
    QByteArray answer;
    while (answer.size() < kAnswer.size()) {
        // A timeout leaves a partial answer, which fails the comparison below.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(left())) break;
        answer += socket.read(kAnswer.size() - answer.size());
    }
    return answer == kAnswer;
}

}  // namespace velmora
