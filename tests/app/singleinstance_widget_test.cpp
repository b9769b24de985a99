#include "app/singleinstance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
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

// Points the runtime folder rules at folders of the test for its lifetime.
class RuntimeEnvironment {
  public:
    RuntimeEnvironment(const QByteArray& xdg, const QByteArray& tmp)
        : oldXdg_(qgetenv("XDG_RUNTIME_DIR")), oldTmp_(qgetenv("TMPDIR")) {
        set("XDG_RUNTIME_DIR", xdg);
        set("TMPDIR", tmp);
    }
    ~RuntimeEnvironment() {
        set("XDG_RUNTIME_DIR", oldXdg_);
        set("TMPDIR", oldTmp_);
    }

  private:
    static void set(const char* name, const QByteArray& value) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    QByteArray oldXdg_, oldTmp_;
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

    // A private runtime folder of the test's own (QTemporaryDir makes it 0700).
    QTemporaryDir runtime;
    RuntimeEnvironment env{runtime.path().toLocal8Bit(), QByteArray()};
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
    EXPECT_NE(first.socketPath(), other.socketPath());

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

// Lines that are not requests get an error answer; a line too long or never
// ended gets none. The program serves on either way.
TEST_F(SingleInstanceTest, BadRequestsGetAnErrorOrNothing) {
    ASSERT_TRUE(first.tryBecomePrimary());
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

// Other lines go to the handler; its answer comes back on one line, and a
// handler that throws gives an error answer instead of ending the program.
TEST_F(SingleInstanceTest, OtherRequestsGoToTheHandler) {
    ASSERT_TRUE(first.tryBecomePrimary());
    first.setRequestHandler([](const QByteArray& line) -> QByteArray {
        if (line == "boom") throw std::runtime_error("boom");
        return "got " + line + "\nsecond line";
    });
    SingleInstance second(dirA.path());
    EXPECT_EQ(whileServing([&] { return second.ask("remove 7", 3000); }),
              QByteArray("got remove 7 second line"));
    EXPECT_EQ(whileServing([&] { return second.ask("boom", 3000); }),
              QByteArray("error запрос не выполнен"));
    EXPECT_EQ(whileServing([&] { return second.ask("open", 3000); }), QByteArray("ok"));
    EXPECT_EQ(opened, 1);
}

// The socket lives in $XDG_RUNTIME_DIR; without a usable one, in velmora-UID
// under the temporary folder, closed to everyone else.
TEST(SingleInstancePlace, SocketPathAndModes) {
    QTemporaryDir xdg, tmp, program;
    ASSERT_TRUE(xdg.isValid() && tmp.isValid() && program.isValid());
    const QString name = SingleInstance::serverName(program.path());
    const QString own = tmp.path() + "/velmora-" + QString::number(getuid());
    const QString open = xdg.path() + "/open";
    ASSERT_TRUE(QDir().mkdir(open));
    chmod(QFile::encodeName(open).constData(), 0755);

    const struct {
        const char* what;
        QString xdg;
        QString folder;
    } cases[] = {
        {"private XDG_RUNTIME_DIR", xdg.path(), xdg.path()},
        {"no XDG_RUNTIME_DIR", QString(), own},
        {"XDG_RUNTIME_DIR that others may enter", open, own},
        {"XDG_RUNTIME_DIR that does not exist", xdg.path() + "/missing", own},
        {"relative XDG_RUNTIME_DIR", "run", own},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RuntimeEnvironment env(c.xdg.toLocal8Bit(), tmp.path().toLocal8Bit());
        {
            SingleInstance instance(program.path());
            EXPECT_EQ(instance.socketPath(), c.folder + "/" + name);
            ASSERT_TRUE(instance.tryBecomePrimary());
            ASSERT_TRUE(instance.isPrimary());
            const struct stat folder = statOf(c.folder);
            EXPECT_TRUE(S_ISDIR(folder.st_mode));
            EXPECT_EQ(folder.st_uid, getuid());
            EXPECT_EQ(folder.st_mode & 0777, 0700u);
            EXPECT_TRUE(S_ISSOCK(statOf(instance.socketPath()).st_mode));
            EXPECT_EQ(statOf(instance.lockPath()).st_mode & 077, 0u);
        }
        // The socket goes with its program.
        EXPECT_FALSE(QFileInfo::exists(c.folder + "/" + name));
    }

    // A folder of ours that others could enter, or that we cannot write, is set to 0700.
    RuntimeEnvironment env(QByteArray(), tmp.path().toLocal8Bit());
    for (const mode_t mode : {0777u, 0750u, 0500u}) {
        SCOPED_TRACE(mode);
        chmod(QFile::encodeName(own).constData(), mode);
        EXPECT_EQ(SingleInstance::runtimeFolder().path, own);
        EXPECT_EQ(statOf(own).st_mode & 0777, 0700u);
    }
}

// A folder in the temporary folder's place that another user owns, or that
// is no real folder, is never used: the program runs unguarded instead of
// speaking through a place someone else controls.
TEST(SingleInstancePlace, AFolderNotOursIsRefused) {
    QTemporaryDir tmp, program, elsewhere;
    ASSERT_TRUE(tmp.isValid() && program.isValid() && elsewhere.isValid());
    const QString own = tmp.path() + "/velmora-" + QString::number(getuid());
    RuntimeEnvironment env(QByteArray(), tmp.path().toLocal8Bit());

    const struct {
        const char* what;
        std::function<bool()> make;
        const char* problem;
    } cases[] = {
        {"another user's folder",
         [&] {
             if (geteuid() != 0) return false;
             return QDir().mkdir(own) &&
                    chown(QFile::encodeName(own).constData(), 65534, 65534) == 0;
         },
         "belongs to another user"},
        {"a link to a folder of ours", [&] { return QFile::link(elsewhere.path(), own); },
         "is not a folder"},
        {"a plain file",
         [&] {
             QFile f(own);
             return f.open(QIODevice::WriteOnly);
         },
         "is not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(own);
        QDir(own).removeRecursively();
        if (!c.make()) {
            if (geteuid() != 0) continue;  // chown needs root
            FAIL() << "cannot prepare the case";
        }
        const SingleInstance::RuntimeFolder folder = SingleInstance::runtimeFolder();
        EXPECT_TRUE(folder.path.isEmpty());
        EXPECT_TRUE(folder.problem.contains(c.problem)) << folder.problem.toStdString();

        SingleInstance instance(program.path());
        EXPECT_TRUE(instance.socketPath().isEmpty());
        EXPECT_TRUE(instance.tryBecomePrimary());  // runs, unguarded
        EXPECT_FALSE(instance.isPrimary());
        EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    }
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

    ASSERT_TRUE(first.tryBecomePrimary());
    EXPECT_TRUE(first.isPrimary());
    SingleInstance second(dirA.path());
    EXPECT_TRUE(second.primaryRunning());
    EXPECT_TRUE(whileServing([&] { return second.askPrimaryToOpen(3000); }));
    EXPECT_EQ(opened, 1);
}

// Starts at the same moment: exactly one becomes the program.
TEST_F(SingleInstanceTest, SimultaneousStartsGiveOneProgram) {
    constexpr int starts = 8;
    std::latch ready(starts), done(starts);
    std::vector<int> primary(starts, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < starts; ++i) {
        threads.emplace_back([&, i] {
            SingleInstance instance(dirB.path());
            ready.arrive_and_wait();
            primary[static_cast<std::size_t>(i)] = instance.tryBecomePrimary() ? 1 : 0;
            done.arrive_and_wait();  // nobody lets go before all have tried
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(std::count(primary.begin(), primary.end(), 1), 1);
    // And once it is gone the folder is free again.
    SingleInstance later(dirB.path());
    EXPECT_FALSE(later.primaryRunning());
    EXPECT_TRUE(later.tryBecomePrimary());
    EXPECT_TRUE(later.isPrimary());
}

// A peer of another user gets nothing, even with a well-formed request.
TEST_F(SingleInstanceTest, AnotherUsersRequestIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
    ASSERT_TRUE(first.tryBecomePrimary());
    // Let the other user reach the socket, so that only the uid check stands.
    const std::string path = first.socketPath().toStdString();
    ASSERT_EQ(chmod(QFile::encodeName(runtime.path()).constData(), 0711), 0);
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

}  // namespace
}  // namespace velmora
