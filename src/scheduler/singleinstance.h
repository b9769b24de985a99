#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace velmora {

// Keeps one running program per program folder and user. The first program
// started from a folder listens on a local socket in the abstract namespace
// (so no file is written beside the database and no stale name can survive
// a crash); a second one finds the name taken and asks the first to open
// its task list instead of running on.
//
// The one request is the line "open\n", answered by "ok\n". Only peers of
// the same user are served; anything else is dropped without an answer.
class SingleInstance final : public QObject {
    Q_OBJECT

  public:
    // programFolder: the folder of the executable (and of tasks.mdb).
    explicit SingleInstance(const QString& programFolder, QObject* parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Starts listening. False when a live program of this user already holds
    // this folder's name. When listening fails for any other reason the
    // program can still run (it is only not reachable), so that is true too,
    // with a warning.
    bool tryBecomePrimary();

    // Sends the open request to the program holding the name and waits up to
    // timeoutMs in all for its answer. Blocks; needs no event loop. False when
    // nobody answers, the answer is wrong or the holder is another user.
    bool askPrimaryToOpen(int timeoutMs);

    bool isPrimary() const;

    // The socket name for a folder (also what tests connect to).
    static QString serverName(const QString& programFolder);

  signals:
    // A second program of this folder asked to open the task list.
    void openRequested();

  private:
    void onNewConnection();
    void onReadyRead(QLocalSocket* peer);

    QString name_;
    QLocalServer* server_ = nullptr;  // child, made by tryBecomePrimary
};

}  // namespace velmora
