#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace velmora {

// Keeps one running program per program folder and user, and lets later
// starts of the same folder talk to it.
//
// Where: a socket file in the user's private runtime folder, named after the
// program folder ("velmora-" and 32 hex digits of a hash of the folder's
// canonical path and the uid). The runtime folder is $XDG_RUNTIME_DIR when it
// is set to an absolute path of an existing folder that this user owns and
// nobody else may enter; otherwise "velmora-UID" in the temporary folder
// (QDir::tempPath, so $TMPDIR), created with mode 0700 when missing, set to 0700
// when it is ours, and refused when it is not a real folder of this user.
//
// Who: the program that holds an exclusive flock on "NAME.lock" beside the
// socket. The lock, not the socket, decides, so two starts at the same moment
// still give one program, and the socket file a crash left behind is simply
// replaced by the next holder of the lock (the kernel drops a dead process's
// locks).
//
// What: requests are single lines of UTF-8 ending in "\n" (at most
// MaxRequest bytes), one per connection, each answered by one line.
// "open" is answered "ok" and emits openRequested; every other line goes to
// the request handler, whose answer is sent; without a handler it is answered
// "error неизвестный запрос", and when the handler throws, "error запрос не
// выполнен". Peers of another user are dropped unanswered, and so are peers
// that send too long a line or none within two seconds.
class SingleInstance final : public QObject {
    Q_OBJECT

  public:
    static constexpr int MaxRequest = 64 * 1024;
    // How long a command line waits for the running program to answer an
    // add or a remove: the running program may be busy in a minute check.
    static constexpr int AnswerTimeoutMs = 10000;

    // programFolder: the folder of the executable (and of tasks.mdb).
    explicit SingleInstance(const QString& programFolder, QObject* parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the folder's lock and starts listening. False when another
    // program of this user holds the lock. When there is no usable runtime
    // folder, or listening fails, the program can still run (it is only not
    // reachable and not guarded), so that is true too, with a warning.
    bool tryBecomePrimary();
    bool isPrimary() const;

    // True when some program of this user holds this folder's lock (it may
    // still be on its way to listening).
    bool primaryRunning() const;

    // Sends one request line (without its "\n") to the program holding the
    // folder and waits up to timeoutMs in all for its answer line (returned
    // without "\n"). Blocks; needs no event loop. Nothing when nobody answers
    // or the peer is another user.
    std::optional<QByteArray> ask(const QByteArray& request, int timeoutMs);
    // ask("open") answered "ok".
    bool askPrimaryToOpen(int timeoutMs);

    // Answers the requests other than "open": gets the line without "\n",
    // returns the answer line without "\n" (a line break inside is replaced).
    using RequestHandler = std::function<QByteArray(const QByteArray&)>;
    void setRequestHandler(RequestHandler handler);

    // The socket name for a folder.
    static QString serverName(const QString& programFolder);

    // The private runtime folder by the rules above, created or tightened
    // when that is needed; an empty path and the reason when none can be used.
    struct RuntimeFolder {
        QString path;
        QString problem;
    };
    static RuntimeFolder runtimeFolder();

    // Full paths of the socket and its lock file (empty without a runtime folder).
    QString socketPath() const { return socketPath_; }
    QString lockPath() const;

  signals:
    // A second program of this folder asked to open the task list.
    void openRequested();

  private:
    void onNewConnection();
    void onReadyRead(QLocalSocket* peer);

    QString name_;
    QString socketPath_;
    QString problem_;
    int lockFd_ = -1;
    QLocalServer* server_ = nullptr;  // child, made by tryBecomePrimary
    RequestHandler handler_;
};

}  // namespace velmora
