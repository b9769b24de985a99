// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/requestformat.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

namespace velmora {

// Keeps one running program per data folder (the folder of tasks.mdb), and
// lets later starts of the same user talk to it, from any environment.
//
// Who runs: the program that holds an exclusive flock on the data folder
// itself. Every program on that folder takes it, whoever starts it and
// whatever its environment, so two schedulers never run on one tasks.mdb,
// not even of two users who may both write the folder. The kernel drops a
// dead process's locks, so a crash leaves nothing to clean but files: the
// program removes its socket and lock file when it ends, and a program that
// starts removes those of names whose lock nobody holds (a killed program's
// socket, the lock of a folder no longer used).
//
// Where it is reached: a socket in "/tmp/velmora-UID", named "velmora-" and
// 32 hex digits of a hash of the folder's canonical path and the uid, beside
// an exclusive lock of the same name and ".lock" that tells this user's
// program apart from another user's. The place is computed from the uid and
// the folder only: $XDG_RUNTIME_DIR and $TMPDIR differ between a desktop, cron,
// ssh and su, and the path always fits a socket name (about 65 bytes). The
// folder is created with mode 0700 when missing, set to 0700 when it is ours,
// and refused when it is not a real folder of this user.
//
// What: requests are single lines of UTF-8 ending in "\n" (at most
// MaxRequest bytes), one per connection, each answered by one line.
// "open" is answered "ok" and emits openRequested; every other line goes to
// the request handler, whose answer is sent; without a handler it is answered
// "error неизвестный запрос", and when the handler throws, "error запрос не
// выполнен". A request is carried out only while its asker still waits for
// the answer: one that gave up (closed its end) finds nothing done later.
// Peers of another user are dropped unanswered, and so are peers that send
// too long a line or none within two seconds.
class SingleInstance final : public QObject {
    Q_OBJECT

  public:
    static constexpr int MaxRequest = 64 * 1024;
    // How long a command line waits for the running program to answer an
    // add or a remove: the running program may be busy in a minute check.
    static constexpr int AnswerTimeoutMs = 10000;
    // A question that changes nothing (the first minute it will check) waits
    // less: a stopped program must not hold up --list and --next for long.
    static constexpr int QuestionTimeoutMs = 2000;

    // dataFolder: the folder of tasks.mdb. runtimeBase: where "velmora-UID"
    // is made ("/tmp"; tests give their own).
    explicit SingleInstance(const QString& dataFolder, QObject* parent = nullptr);
    SingleInstance(const QString& dataFolder, const QString& runtimeBase,
                   QObject* parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    enum class Start {
        Primary,    // this program runs the folder (problem() may hold a warning)
        Secondary,  // a program of this user runs it: ask it to open
        Refused,    // another program holds the folder (problem() says which)
    };
    // Takes the locks and starts listening. When no socket can be made (no
    // usable runtime folder, a failure to listen) the program still runs the
    // folder, unreachable, with problem() saying why.
    Start tryBecomePrimary();
    bool isPrimary() const;
    // A Russian sentence on what went wrong in tryBecomePrimary, or empty.
    QString problem() const { return problem_; }

    // True when some program holds the data folder (it may still be on its
    // way to listening), whoever started it. When none does, this object
    // holds the folder shared from then on, so that no program starts on it
    // while the caller writes tasks.mdb itself: a start waits up to ten
    // seconds for such holders.
    bool primaryRunning();

    // Sends one request line (without its "\n") to this user's program of
    // the folder and waits up to timeoutMs in all for its answer line
    // (returned without "\n"). Blocks; needs no event loop.
    InstanceReply ask(const QByteArray& request, int timeoutMs);
    // ask("open") answered "ok".
    bool askPrimaryToOpen(int timeoutMs);

    // Answers the requests other than "open": gets the line without "\n",
    // returns the answer line without "\n" (a line break inside is replaced).
    using RequestHandler = std::function<QByteArray(const QByteArray&)>;
    void setRequestHandler(RequestHandler handler);

    // The socket name for a folder.
    static QString serverName(const QString& dataFolder);

    // The private runtime folder under base by the rules above, created or
    // tightened when that is needed; an empty path and the reason when none
    // can be used.
    struct RuntimeFolder {
        QString path;
        QString problem;
    };
    static RuntimeFolder runtimeFolder(const QString& base = QStringLiteral("/tmp"));

    // Full paths of the socket and its lock file (empty without a runtime folder).
    QString socketPath() const { return socketPath_; }
    QString lockPath() const;

  signals:
    // A second program of this folder asked to open the task list.
    void openRequested();

  private:
    void onNewConnection();
    void onReadyRead(QLocalSocket* peer);
    bool userLockHeld() const;

    QString folder_;
    QString socketPath_;
    QString problem_;
    bool primary_ = false;
    int userLockFd_ = -1;
    int folderLockFd_ = -1;           // exclusive when primary_, else a command line's shared hold
    QLocalServer* server_ = nullptr;  // child, made by tryBecomePrimary
    RequestHandler handler_;
};

}  // namespace velmora
