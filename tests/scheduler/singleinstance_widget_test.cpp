/*
 * Checks that one running program per folder answers later starts from that folder and asks itself
 * to open. The object under test lives on the test thread and needs that thread's event loop, so
 * anything that blocks on its answer runs elsewhere: on a worker thread or in a forked child.
 * Meanwhile the test thread keeps processing events. Each accepted request raises a shared
 * counter, which the tests read only after the other side has finished.
 */
#include "scheduler/singleinstance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// Runs f on another thread (a second program, blocking as it would) while
// this thread serves events for the first program.
template <class F>
auto whileServing(F f) {
    // The async policy is needed: a deferred task never reports ready, so the loop below would not
    // end.
    auto result = std::async(std::launch::async, f);
    while (result.wait_for(0ms) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // One more pass delivers events that were queued just as the worker finished, so the caller
    // sees an up-to-date counter.
    QCoreApplication::processEvents();
    return result.get();
}

// Sends bytes as a raw peer would and returns whatever comes back.
QByteArray sendRaw(const QString& name, const QByteArray& bytes) {
    QLocalSocket s;
    s.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    s.connectToServer(name);
    if (!s.waitForConnected(2000)) return "<no connection>";
    s.write(bytes);
    s.waitForBytesWritten(2000);
    // Collects until 300 ms pass without new data, so an unanswered request costs that wait and
    // yields an empty array, distinct from the no-connection text.
    QByteArray answer;
    while (s.waitForReadyRead(300)) answer += s.readAll();
    return answer + s.readAll();
}

class SingleInstanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dirA.isValid() && dirB.isValid());
        QObject::connect(&first, &SingleInstance::openRequested, [this] { ++opened; });
    }

    // Declared before the instance because its initializer reads the path; the folders also
    // outlive it.
    QTemporaryDir dirA, dirB;
    SingleInstance first{dirA.path()};
    int opened = 0;
};

TEST_F(SingleInstanceTest, SecondStartFromTheSameFolderAsksTheFirstToOpen) {
    ASSERT_TRUE(first.tryBecomePrimary());
    EXPECT_TRUE(first.isPrimary());
    // The same folder spelt another way (through a link, with "."): one name.
    const QString link = dirB.filePath("link");
    ASSERT_TRUE(QFile::link(dirA.path(), link));
    for (const QString& spelling :
         {dirA.path(), link + "/.", dirA.path() + "/../" + QDir(dirA.path()).dirName()}) {
        SCOPED_TRACE(spelling.toStdString());
        const int before = opened;
        const auto [primary, asked] = whileServing([&] {
            // Built inside the worker, so the second instance and what it opens belong to the
            // thread that blocks on them.
            SingleInstance second(spelling);
            const bool p = second.tryBecomePrimary();
            return std::pair{p, second.askPrimaryToOpen(3000)};
        });
        EXPECT_FALSE(primary);
        EXPECT_TRUE(asked);
        EXPECT_EQ(opened, before + 1);
    }
}

TEST_F(SingleInstanceTest, OtherFoldersAreIndependentAndANameIsFreedWithItsOwner) {
    ASSERT_TRUE(first.tryBecomePrimary());
    SingleInstance other(dirB.path());
    EXPECT_TRUE(other.tryBecomePrimary());
    EXPECT_NE(SingleInstance::serverName(dirA.path()), SingleInstance::serverName(dirB.path()));

    // The subfolder is never created, so this also covers a name taken for a path that does not
    // exist.
    auto gone = std::make_unique<SingleInstance>(dirB.path() + "/sub");
    ASSERT_TRUE(gone->tryBecomePrimary());
    gone.reset();
    SingleInstance next(dirB.path() + "/sub");
    EXPECT_TRUE(next.tryBecomePrimary());
    EXPECT_EQ(opened, 0);
}

TEST_F(SingleInstanceTest, NobodyListeningMeansNoAnswer) {
    SingleInstance lone(dirB.path());
    EXPECT_FALSE(lone.askPrimaryToOpen(500));
}

TEST_F(SingleInstanceTest, MalformedRequestsAreDroppedUnanswered) {
    ASSERT_TRUE(first.tryBecomePrimary());
    const QString name = SingleInstance::serverName(dirA.path());
    // Wrong word, wrong case, trailing letter, missing line end, two requests at once, and 1 MiB
    // without a line end.
    const QByteArray cases[] = {"hello\n", "OPEN\n",       "openx\n",
                                "open",    "open\nopen\n", QByteArray(1 << 20, 'o')};
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.left(16).toStdString());
        EXPECT_EQ(whileServing([&] { return sendRaw(name, bytes); }), QByteArray());
        EXPECT_EQ(opened, 0);
    }
    // Still serving after all that.
    EXPECT_EQ(whileServing([&] { return sendRaw(name, "open\n"); }), QByteArray("ok\n"));
    EXPECT_EQ(opened, 1);
}

// A peer of another user gets nothing, even with a well-formed request.
TEST_F(SingleInstanceTest, AnotherUsersRequestIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
    ASSERT_TRUE(first.tryBecomePrimary());
    // Built before the fork, because the child must not allocate.
    const std::string name = SingleInstance::serverName(dirA.path()).toStdString();

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls from here on: this is a copy of a threaded process.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path + 1, name.data(), name.size());  // abstract: leading NUL
        // An abstract name is delimited by this length, not by a NUL, so it must count exactly the
        // leading NUL and the name.
        const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) _exit(4);
        if (write(fd, "open\n", 5) != 5) _exit(5);
        pollfd p{fd, POLLIN, 0};
        char buf[8] = {};
        // A closed connection also wakes poll, but read then returns 0, so both a hang-up and a
        // timeout count as unanswered.
        const bool answered = poll(&p, 1, 3000) == 1 && read(fd, buf, sizeof buf) > 0;
        _exit(answered ? 1 : 0);
    }
    int status = 0;
    // Polling without blocking keeps the first instance serving; a plain wait would make the
    // child's silence prove nothing.
    while (waitpid(child, &status, WNOHANG) == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: answered, 3: setuid, 4: connect, 5: write";
    EXPECT_EQ(opened, 0);
}

}  // namespace
}  // namespace velmora
