// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/singleinstance.h"

#include "fakes.h"
#include "platform/apperror.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <initializer_list>
#include <iostream>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// Runs f on another thread (a second program, blocking as it would) while
// this thread serves events for the first program.
template <class F>
auto whileServing(F f) {
    auto result = std::async(std::launch::async, f);
    while (result.wait_for(0ms) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QCoreApplication::processEvents();
    return result.get();
}

// Sends bytes as a raw peer would and returns whatever comes back.
QByteArray sendRaw(const QString& path, const QByteArray& bytes) {
    QLocalSocket s;
    s.connectToServer(path);
    if (!s.waitForConnected(2000)) return "<no connection>";
    s.write(bytes);
    s.waitForBytesWritten(2000);
    QByteArray answer;
    while (s.waitForReadyRead(300)) answer += s.readAll();
    return answer + s.readAll();
}

// Sets environment variables for its lifetime (empty: unset).
class Environment {
  public:
    Environment(std::initializer_list<std::pair<const char*, QByteArray>> values) {
        for (const auto& [name, value] : values) {
            old_.emplace_back(name, qgetenv(name));
            set(name, value);
        }
    }
    ~Environment() {
        for (const auto& [name, value] : old_) set(name, value);
    }

  private:
    static void set(const char* name, const QByteArray& value) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    std::vector<std::pair<const char*, QByteArray>> old_;
};

struct stat statOf(const QString& path) {
    struct stat st {};
    lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

class SingleInstanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(runtime.isValid() && dirA.isValid() && dirB.isValid());
        QObject::connect(&first, &SingleInstance::openRequested, [this] { ++opened; });
    }

    // A runtime base of the test's own, for "velmora-UID".
    QTemporaryDir runtime;
    QTemporaryDir dirA, dirB;
    SingleInstance first{dirA.path(), runtime.path()};
    int opened = 0;

    using Start = SingleInstance::Start;
};

TEST_F(SingleInstanceTest, SecondStartFromTheSameFolderAsksTheFirstToOpen) {
    ASSERT_EQ(first.tryBecomePrimary(), Start::Primary);
    EXPECT_TRUE(first.isPrimary());
    // The same folder spelt another way (through a link, with "."): one name.
    const QString link = dirB.filePath("link");
    ASSERT_TRUE(QFile::link(dirA.path(), link));
    for (const QString& spelling :
         {dirA.path(), link + "/.", dirA.path() + "/../" + QDir(dirA.path()).dirName()}) {
        SCOPED_TRACE(spelling.toStdString());
        const int before = opened;
        const auto [primary, asked] = whileServing([&] {
            SingleInstance second(spelling, runtime.path());
            const Start p = second.tryBecomePrimary();
            return std::pair{p, second.askPrimaryToOpen(3000)};
        });
        EXPECT_EQ(primary, Start::Secondary);
        EXPECT_TRUE(asked);
        EXPECT_EQ(opened, before + 1);
    }
}

TEST_F(SingleInstanceTest, OtherFoldersAreIndependentAndANameIsFreedWithItsOwner) {
    ASSERT_EQ(first.tryBecomePrimary(), Start::Primary);
    SingleInstance other(dirB.path(), runtime.path());
    EXPECT_EQ(other.tryBecomePrimary(), Start::Primary);
    EXPECT_NE(first.socketPath(), other.socketPath());

    ASSERT_TRUE(QDir(dirB.path()).mkdir("sub"));
    auto gone = std::make_unique<SingleInstance>(dirB.path() + "/sub", runtime.path());
    ASSERT_EQ(gone->tryBecomePrimary(), Start::Primary);
    gone.reset();
    SingleInstance next(dirB.path() + "/sub", runtime.path());
    EXPECT_EQ(next.tryBecomePrimary(), Start::Primary);
    EXPECT_EQ(opened, 0);
}

TEST_F(SingleInstanceTest, NobodyRunningMeansNotDelivered) {
    SingleInstance lone(dirB.path(), runtime.path());
    EXPECT_EQ(lone.ask("open", 500).outcome, InstanceReply::Outcome::NotDelivered);
    EXPECT_FALSE(lone.primaryRunning());
}

// Lines that are not requests get an error answer; a line too long or never
// ended gets none. The program serves on either way.
TEST_F(SingleInstanceTest, BadRequestsGetAnErrorOrNothing) {
    ASSERT_EQ(first.tryBecomePrimary(), Start::Primary);
    const QString path = first.socketPath();
    const struct {
        QByteArray bytes;
        QByteArray answer;
    } cases[] = {
        {"hello\n", "error неизвестный запрос\n"},
        {"OPEN\n", "error неизвестный запрос\n"},
        {"openx\n", "error неизвестный запрос\n"},
        {"\n", "error неизвестный запрос\n"},
        {"open", ""},
        {QByteArray(SingleInstance::MaxRequest + 1, 'o'), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.left(16).toStdString());
        EXPECT_EQ(whileServing([&] { return sendRaw(path, c.bytes); }), c.answer);
        EXPECT_EQ(opened, 0);
    }
    // One request per connection: the second line is not served.
    EXPECT_EQ(whileServing([&] { return sendRaw(path, "open\nopen\n"); }), QByteArray("ok\n"));
    EXPECT_EQ(opened, 1);
}

// A peer that sends more than a request may hold, without its line end, is
// dropped as soon as those bytes arrive, not left to its time limit: the
// program never keeps more than a request's bytes of anyone.
TEST_F(SingleInstanceTest, AnOverlongUnendedRequestIsDroppedAtOnce) {
    ASSERT_EQ(first.tryBecomePrimary(), Start::Primary);
    const QString path = first.socketPath();
    auto client = std::async(std::launch::async, [&] {
        QLocalSocket s;
        s.connectToServer(path);
        if (!s.waitForConnected(2000)) return false;
        s.write(QByteArray(SingleInstance::MaxRequest + 1, 'o'));
        s.waitForBytesWritten(2000);
        // Only a program that failed to drop it makes this wait run out.
        return s.state() == QLocalSocket::UnconnectedState || s.waitForDisconnected(10000);
    });
    // Served until the client is let go, or until the program holds the
    // whole overlong line of a peer it still keeps.
    const auto heldPeer = [&]() -> QLocalSocket* {
        for (QLocalSocket* peer : first.findChildren<QLocalSocket*>())
            if (peer->state() == QLocalSocket::ConnectedState &&
                peer->bytesAvailable() > SingleInstance::MaxRequest)
                return peer;
        return nullptr;
    };
    while (client.wait_for(0ms) != std::future_status::ready && !heldPeer())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QLocalSocket* held = heldPeer();
    EXPECT_EQ(held, nullptr) << "the overlong request is kept until the peer's time limit";
    if (held) held->abort();
    while (client.wait_for(0ms) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(client.get());
    EXPECT_EQ(opened, 0);
}

// Other lines go to the handler; its answer comes back on one line, and a
// handler that throws gives an error answer instead of ending the program.
TEST_F(SingleInstanceTest, OtherRequestsGoToTheHandler) {
    ASSERT_EQ(first.tryBecomePrimary(), Start::Primary);
    first.setRequestHandler([](const QByteArray& line) -> QByteArray {
        if (line == "boom") throw std::runtime_error("boom");
        if (line == "full") throw AppError(errnum::Overflow, QStringLiteral("диск полон"));
        return "got " + line + "\nsecond line";
    });
    SingleInstance second(dirA.path(), runtime.path());
    const auto ask = [&](const QByteArray& line) {
        const InstanceReply reply = whileServing([&] { return second.ask(line, 3000); });
        EXPECT_TRUE(reply.answered());
        return reply.line;
    };
    EXPECT_EQ(ask("remove 7"), QByteArray("got remove 7 second line"));
    EXPECT_EQ(ask("boom"), QByteArray("error запрос не выполнен"));
    EXPECT_EQ(ask("full"), QByteArray("error диск полон"));
    EXPECT_EQ(ask("open"), QByteArray("ok"));
    EXPECT_EQ(opened, 1);
}

// The place is the same in every environment of the user (a desktop, cron,
// ssh, su: with or without $XDG_RUNTIME_DIR, with any $TMPDIR), fits a
// socket name, and is closed to everyone else: the folder, the lock and the
// socket itself.
TEST(SingleInstancePlace, OnePlaceInEveryEnvironmentClosedToOthers) {
    QTemporaryDir xdg, program;
    ASSERT_TRUE(xdg.isValid() && program.isValid());
    const QString own = "/tmp/velmora-" + QString::number(getuid());
    const QString expected = own + "/" + SingleInstance::serverName(program.path());
    const QByteArray longTmp = "/tmp/" + QByteArray(85, 'x');
    const struct {
        const char* what;
        QByteArray xdg, tmp;
    } environments[] = {
        {"a desktop session", xdg.path().toLocal8Bit(), {}},
        {"cron: no XDG_RUNTIME_DIR", {}, {}},
        {"another TMPDIR, 90 characters long", {}, longTmp},
        {"both set elsewhere", "/run/user/12345", "/var/tmp"},
    };
    for (const auto& e : environments) {
        SCOPED_TRACE(e.what);
        Environment env{{"XDG_RUNTIME_DIR", e.xdg}, {"TMPDIR", e.tmp}};
        SingleInstance instance(program.path());
        EXPECT_EQ(instance.socketPath(), expected);
        EXPECT_LT(QFile::encodeName(instance.socketPath()).size(),
                  static_cast<qsizetype>(sizeof(sockaddr_un::sun_path)));
    }

    SingleInstance instance(program.path());
    ASSERT_EQ(instance.tryBecomePrimary(), SingleInstance::Start::Primary);
    EXPECT_TRUE(instance.problem().isEmpty()) << instance.problem().toStdString();
    const struct stat folder = statOf(own);
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    EXPECT_EQ(folder.st_uid, getuid());
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    const struct stat socket = statOf(instance.socketPath());
    EXPECT_TRUE(S_ISSOCK(socket.st_mode));
    EXPECT_EQ(socket.st_mode & 077, 0u) << std::oct << socket.st_mode;
    EXPECT_EQ(statOf(instance.lockPath()).st_mode & 077, 0u);
}

// The runtime folder's rules, on a base of the test's own: one of ours that
// others could enter, or that we cannot write, is set to 0700; another
// user's, a link or a plain file is never used, and the program then runs
// the folder unreachable, saying why, instead of speaking through a place
// someone else controls.
TEST(SingleInstancePlace, TheRuntimeFolderMustBeOurOwn) {
    QTemporaryDir base, program, elsewhere;
    ASSERT_TRUE(base.isValid() && program.isValid() && elsewhere.isValid());
    const QString own = base.path() + "/velmora-" + QString::number(getuid());
    for (const mode_t mode : {0777u, 0750u, 0500u}) {
        SCOPED_TRACE(mode);
        QDir().mkdir(own);
        chmod(QFile::encodeName(own).constData(), mode);
        EXPECT_EQ(SingleInstance::runtimeFolder(base.path()).path, own);
        EXPECT_EQ(statOf(own).st_mode & 0777, 0700u);
    }

    const struct {
        const char* what;
        std::function<bool()> make;
        const char* problem;
    } cases[] = {
        {"another user's folder",
         [&] {
             if (geteuid() != 0) return false;
             // Made first, open to all, as a stranger who was quicker would.
             return QDir().mkdir(own) &&
                    chown(QFile::encodeName(own).constData(), 65534, 65534) == 0 &&
                    chmod(QFile::encodeName(own).constData(), 0777) == 0;
         },
         "не ваша: её создал другой пользователь ("},
        {"a link to a folder of ours", [&] { return QFile::link(elsewhere.path(), own); },
         "не папка"},
        {"a plain file",
         [&] {
             QFile f(own);
             return f.open(QIODevice::WriteOnly);
         },
         "не папка"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(own);
        QDir(own).removeRecursively();
        if (!c.make()) {
            if (geteuid() != 0) continue;  // chown needs root
            FAIL() << "cannot prepare the case";
        }
        const SingleInstance::RuntimeFolder folder = SingleInstance::runtimeFolder(base.path());
        EXPECT_TRUE(folder.path.isEmpty());
        EXPECT_TRUE(folder.problem.contains(c.problem)) << folder.problem.toStdString();
        EXPECT_TRUE(folder.problem.contains(own)) << folder.problem.toStdString();

        SingleInstance instance(program.path(), base.path());
        EXPECT_TRUE(instance.socketPath().isEmpty());
        EXPECT_EQ(instance.tryBecomePrimary(), SingleInstance::Start::Primary);
        EXPECT_TRUE(instance.isPrimary());  // the folder is still guarded
        EXPECT_TRUE(instance.problem().contains("не достучатся"))
            << instance.problem().toStdString();
        EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
        // A command line of the same user knows the program runs and why it
        // cannot reach it; it is not told of another user's program.
        SingleInstance command(program.path(), base.path());
        EXPECT_TRUE(command.primaryRunning());
        const InstanceReply reply = command.ask("open", 300);
        EXPECT_EQ(reply.outcome, InstanceReply::Outcome::Unreachable);
        EXPECT_EQ(QString::fromUtf8(reply.line), folder.problem);
        SingleInstance second(program.path(), base.path());
        EXPECT_EQ(second.tryBecomePrimary(), SingleInstance::Start::Refused);
    }
}

// A socket that cannot be made (here a folder stands in its place): the
// program still runs the folder, and says clearly that nothing reaches it; a
// second start is then told the running one does not answer.
TEST_F(SingleInstanceTest, AFailureToListenIsSaidClearly) {
    ASSERT_TRUE(QDir().mkpath(first.socketPath() + "/in-the-way"));
    ASSERT_EQ(first.tryBecomePrimary(), Start::Primary);
    EXPECT_TRUE(first.isPrimary());
    EXPECT_TRUE(first.problem().startsWith("нельзя открыть сокет " + first.socketPath()))
        << first.problem().toStdString();
    EXPECT_TRUE(first.problem().contains("не достучатся до этой программы"));
    SingleInstance second(dirA.path(), runtime.path());
    EXPECT_EQ(second.tryBecomePrimary(), Start::Secondary);
    EXPECT_EQ(second.ask("open", 300).outcome, InstanceReply::Outcome::NotDelivered);
}

// A crash leaves its socket file behind; the next start replaces it.
TEST_F(SingleInstanceTest, ASocketLeftByACrashIsReplaced) {
    const std::string path = first.socketPath().toStdString();
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.data(), path.size());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(fd);  // the file stays, as after a crash
    ASSERT_TRUE(S_ISSOCK(statOf(first.socketPath()).st_mode));

    ASSERT_EQ(first.tryBecomePrimary(), Start::Primary);
    EXPECT_TRUE(first.isPrimary());
    SingleInstance second(dirA.path(), runtime.path());
    EXPECT_TRUE(second.primaryRunning());
    EXPECT_TRUE(whileServing([&] { return second.askPrimaryToOpen(3000); }));
    EXPECT_EQ(opened, 1);
}

// What programs leave in the runtime folder goes: an ending program takes
// its socket and lock file with it; a start removes the socket of a killed
// program and the lock file of a folder no longer used, never what a
// running program holds.
TEST_F(SingleInstanceTest, WhatEndedProgramsLeftIsRemoved) {
    QTemporaryDir killed, unused, ended;
    const auto leaveSocket = [](const QString& at) {
        const std::string path = at.toStdString();
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.data(), path.size());
        const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        close(fd);  // the file stays, as after a kill
        return bound;
    };
    SingleInstance running(dirB.path(), runtime.path());
    ASSERT_EQ(running.tryBecomePrimary(), Start::Primary);
    QString endedSocket, endedLock;
    {
        SingleInstance gone(ended.path(), runtime.path());
        ASSERT_EQ(gone.tryBecomePrimary(), Start::Primary);
        endedSocket = gone.socketPath();
        endedLock = gone.lockPath();
        ASSERT_TRUE(QFileInfo::exists(endedLock));
    }
    EXPECT_FALSE(QFileInfo::exists(endedSocket));
    EXPECT_FALSE(QFileInfo::exists(endedLock));

    const SingleInstance killedOne(killed.path(), runtime.path());
    ASSERT_TRUE(leaveSocket(killedOne.socketPath()));
    ASSERT_TRUE(testing::writeFileBytes(killedOne.lockPath(), {}));
    const SingleInstance unusedOne(unused.path(), runtime.path());
    ASSERT_TRUE(testing::writeFileBytes(unusedOne.lockPath(), {}));
    const QString stranger = QFileInfo(first.socketPath()).path() + "/not-ours.txt";
    ASSERT_TRUE(testing::writeFileBytes(stranger, "x"));

    ASSERT_EQ(first.tryBecomePrimary(), Start::Primary);
    for (const QString& path : {killedOne.socketPath(), killedOne.lockPath(), unusedOne.lockPath()})
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString& path :
         {running.socketPath(), running.lockPath(), first.socketPath(), first.lockPath(), stranger})
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    SingleInstance asker(dirB.path(), runtime.path());
    EXPECT_TRUE(asker.primaryRunning());
    EXPECT_EQ(whileServing([&] { return asker.ask("open", 3000).line; }), QByteArray("ok"));
}

// Starts at the same moment: exactly one becomes the program.
TEST_F(SingleInstanceTest, SimultaneousStartsGiveOneProgram) {
    constexpr int starts = 8;
    std::latch ready(starts), done(starts);
    std::vector<int> primary(starts, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < starts; ++i) {
        threads.emplace_back([&, i] {
            SingleInstance instance(dirB.path(), runtime.path());
            ready.arrive_and_wait();
            primary[static_cast<std::size_t>(i)] =
                instance.tryBecomePrimary() == Start::Primary ? 1 : 0;
            done.arrive_and_wait();  // nobody lets go before all have tried
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(std::count(primary.begin(), primary.end(), 1), 1);
    // And once it is gone the folder is free again.
    SingleInstance later(dirB.path(), runtime.path());
    EXPECT_FALSE(later.primaryRunning());
    EXPECT_EQ(later.tryBecomePrimary(), Start::Primary);
    EXPECT_TRUE(later.isPrimary());
}

// A peer of another user gets nothing, even with a well-formed request.
TEST_F(SingleInstanceTest, AnotherUsersRequestIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
    ASSERT_EQ(first.tryBecomePrimary(), Start::Primary);
    // Let the other user reach the socket, so that only the uid check stands.
    const std::string path = first.socketPath().toStdString();
    ASSERT_EQ(chmod(QFile::encodeName(runtime.path()).constData(), 0711), 0);
    ASSERT_EQ(chmod(QFile::encodeName(QFileInfo(first.socketPath()).path()).constData(), 0711), 0);
    ASSERT_EQ(chmod(path.c_str(), 0777), 0);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls from here on: this is a copy of a threaded process.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.data(), path.size());
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(4);
        if (write(fd, "open\n", 5) != 5) _exit(5);
        pollfd p{fd, POLLIN, 0};
        char buf[8] = {};
        const bool answered = poll(&p, 1, 3000) == 1 && read(fd, buf, sizeof buf) > 0;
        _exit(answered ? 1 : 0);
    }
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: answered, 3: setuid, 4: connect, 5: write";
    EXPECT_EQ(opened, 0);
}

// Another user who may write the same folder: while that user's program
// holds it, a start of ours is refused with the reason, and a request is not
// delivered anywhere (it would never reach that program's collection).
TEST_F(SingleInstanceTest, AnotherUsersProgramOnTheFolderRefusesOurs) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to hold the folder as another user";
    ASSERT_EQ(chmod(QFile::encodeName(dirB.path()).constData(), 0777), 0);
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const std::string folder = dirB.path().toStdString();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls from here on: this is a copy of a threaded
        // process. It takes the lock a program of that user takes.
        close(release[1]);
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(4);
        char c = 1;
        if (write(ready[1], &c, 1) != 1) _exit(5);
        (void)read(release[0], &c, 1);  // until the parent closes its end
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);

    SingleInstance ours(dirB.path(), runtime.path());
    EXPECT_EQ(ours.tryBecomePrimary(), Start::Refused);
    EXPECT_FALSE(ours.isPrimary());
    EXPECT_TRUE(ours.problem().contains("уже обслуживает другая запущенная Velmora"))
        << ours.problem().toStdString();
    SingleInstance command(dirB.path(), runtime.path());
    EXPECT_TRUE(command.primaryRunning());
    EXPECT_EQ(command.ask("open", 500).outcome, InstanceReply::Outcome::NotDeliveredOtherUser);

    close(release[1]);
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Once that program is gone the folder is ours to run.
    EXPECT_EQ(ours.tryBecomePrimary(), Start::Primary);
}

// A command line holds the folder shared while it writes tasks.mdb itself:
// a start waits for it instead of loading before the write lands.
TEST_F(SingleInstanceTest, AStartWaitsForACommandLineWritingTheFile) {
    auto command = std::make_unique<SingleInstance>(dirB.path(), runtime.path());
    ASSERT_FALSE(command->primaryRunning());  // and from now on holds the folder
    auto start = std::async(std::launch::async, [&] {
        SingleInstance instance(dirB.path(), runtime.path());
        return std::pair{instance.tryBecomePrimary(), instance.isPrimary()};
    });
    // Still waiting well past the retry a start gives its own kind.
    EXPECT_EQ(start.wait_for(1s), std::future_status::timeout);
    command.reset();
    const auto [result, primary] = start.get();
    EXPECT_EQ(result, Start::Primary);
    EXPECT_TRUE(primary);
}

// An asker that gave up before its request was read (the program was stopped
// or busy) reports no answer, which means "unknown"; and its request is then
// never carried out, so that a retry makes no duplicate.
TEST_F(SingleInstanceTest, ARequestWhoseAskerGaveUpIsNotCarriedOut) {
    ASSERT_EQ(first.tryBecomePrimary(), Start::Primary);
    int handled = 0;
    first.setRequestHandler([&](const QByteArray&) -> QByteArray {
        ++handled;
        return "ok 1";
    });
    SingleInstance second(dirA.path(), runtime.path());
    // This thread is the program and serves nothing while it asks: as stopped.
    const InstanceReply reply = second.ask("add {}", 300);
    EXPECT_EQ(reply.outcome, InstanceReply::Outcome::NoAnswer);
    // The program wakes and finds the request of a peer that is gone.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(whileServing([&] { return second.ask("add {}", 3000).line; }), "ok 1");
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(whileServing([&] { return second.askPrimaryToOpen(3000); }), true);
    EXPECT_EQ(opened, 1);
}

// A handler that opens a box waits in an event loop, in which the asker may
// give up and its connection be deleted: the answer then goes nowhere,
// instead of to a deleted socket, and the program serves on.
TEST_F(SingleInstanceTest, AnAskerGoneWhileTheHandlerWaitsIsNotWrittenTo) {
    ASSERT_EQ(first.tryBecomePrimary(), Start::Primary);
    auto* asker = new QLocalSocket;
    QPointer<QLocalSocket> peer;
    first.setRequestHandler([&](const QByteArray& line) -> QByteArray {
        if (line != "slow") return "quick";
        const auto peers = first.findChildren<QLocalSocket*>();
        EXPECT_EQ(peers.size(), 1);
        if (!peers.isEmpty()) peer = peers.front();
        asker->abort();  // gives up
        QEventLoop box;  // as a modal box does
        QTimer::singleShot(200, &box, &QEventLoop::quit);
        box.exec();
        EXPECT_TRUE(peer.isNull()) << "the peer was to be gone by now";
        return "late";
    });
    asker->connectToServer(first.socketPath());
    ASSERT_TRUE(asker->waitForConnected(2000));
    asker->write("slow\n");
    asker->flush();
    for (int i = 0; i < 50 && asker->state() == QLocalSocket::ConnectedState; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    delete asker;
    SingleInstance second(dirA.path(), runtime.path());
    EXPECT_EQ(whileServing([&] { return second.ask("next", 3000).line; }), "quick");
}

}  // namespace
}  // namespace velmora
