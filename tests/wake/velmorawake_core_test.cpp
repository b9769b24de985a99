// SPDX-License-Identifier: GPL-3.0-or-later
// velmora-wake through its standard input and output, as the tray program
// talks to it; the timer it keeps is read back from /proc (the kernel's own
// account of a timerfd: its clock, its flags and the time left).
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <ctime>
#include <optional>

namespace {

// The macro has to expand to a string literal, because QStringLiteral joins its own prefix to it
// at compile time.
const QString Helper = QStringLiteral(VELMORA_WAKE_HELPER);

// The alarm timer of a process as /proc shows it.
struct Timer {
    qint64 secondsLeft = 0;  // it_value: 0 when disarmed
    bool absolute = false;   // settime flags: TFD_TIMER_ABSTIME
    qint64 ticks = 0;        // how often it went off
};

// Walks the descriptors of the process and returns the first whose clock is the alarm clock. No
// value means that no such timer was found, and a process that is gone gives the same, since its
// directory then lists nothing.
std::optional<Timer> alarmTimerOf(qint64 pid) {
    const QDir fdinfo(QStringLiteral("/proc/%1/fdinfo").arg(pid));
    for (const QString& fd : fdinfo.entryList(QDir::Files)) {
        QFile f(fdinfo.filePath(fd));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromLatin1(f.readAll());
        // The newline is part of the match, so that a clock id merely starting with 8 is not taken
        // for it.
        if (!text.contains(QStringLiteral("clockid: 8\n"))) continue;  // CLOCK_REALTIME_ALARM
        Timer t;
        const auto value =
            QRegularExpression(QStringLiteral("it_value: \\((\\d+), (\\d+)\\)")).match(text);
        // A started second counts as a whole one: (3599, 999999999) gives 3600 and (0, 500000000)
        // gives 1. So 0 is left for a timer with nothing to run.
        t.secondsLeft = value.captured(1).toLongLong() + (value.captured(2).toLongLong() > 0);
        // The kernel prints the flags in octal with a leading zero, so 01 matches, while 03, which
        // has another flag set too, does not.
        t.absolute =
            QRegularExpression(QStringLiteral("settime flags: 0*1\\b")).match(text).hasMatch();
        t.ticks = QRegularExpression(QStringLiteral("ticks: (\\d+)"))
                      .match(text)
                      .captured(1)
                      .toLongLong();
        return t;
    }
    return std::nullopt;
}

// Whether this test holds CAP_WAKE_ALARM (bit 35 of CapEff), which the
// helper started by it then has too.
bool holdsWakeCapability() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return false;
    const QString text = QString::fromLatin1(status.readAll());
    const QString eff =
        QRegularExpression(QStringLiteral("CapEff:\\s*([0-9a-f]+)")).match(text).captured(1);
    // The mask is hexadecimal: 0000000800000000 has just bit 35 set. If the line was not found,
    // the empty text converts to 0 and the answer is no.
    return (eff.toULongLong(nullptr, 16) >> 35) & 1;
}

class Helped {
  public:
    // A wrapper is given as its program followed by its arguments; the helper's path is added as
    // the last argument, for the wrapper to run.
    explicit Helped(const QStringList& wrapper = {}) {
        if (wrapper.isEmpty()) {
            p.start(Helper, {});
        } else {
            p.start(wrapper.first(), wrapper.mid(1) + QStringList{Helper});
        }
        started = p.waitForStarted(5000);
    }
    // The end of input is the helper's signal to leave, so it comes first; one that stays on for 5
    // seconds is killed. The last wait lets QProcess see the end before it is destroyed.
    ~Helped() {
        p.closeWriteChannel();
        if (!p.waitForFinished(5000)) p.kill();
        p.waitForFinished(1000);
    }
    // Sends one line and returns the answer and what came on standard error.
    std::pair<QByteArray, QByteArray> send(const QByteArray& line) {
        p.write(line + '\n');
        // With no whole line after 5 seconds the answer comes back empty, so a silent helper fails
        // the comparison instead of hanging the test.
        const QDeadlineTimer deadline(5000);
        while (!p.canReadLine() && !deadline.hasExpired()) p.waitForReadyRead(100);
        QByteArray answer = p.readLine().trimmed();
        // The refusal's error line is written before its answer.
        p.waitForReadyRead(50);
        return {answer, p.readAllStandardError()};
    }
    std::optional<Timer> timer() { return alarmTimerOf(p.processId()); }

    QProcess p;
    bool started = false;
};

qint64 now() {
    return static_cast<qint64>(std::time(nullptr));
}

TEST(VelmoraWake, ArmsTheAlarmTimerForTheLastTimeAndRefusesBadLinesChangingNothing) {
    if (!holdsWakeCapability()) GTEST_SKIP() << "needs CAP_WAKE_ALARM (run as root)";
    Helped h;
    ASSERT_TRUE(h.started);
    // An hour ahead, so the timer cannot go off while the bad lines below are tried.
    const qint64 in = now() + 3600;
    auto [armed, armedError] = h.send(QByteArray::number(in));
    EXPECT_EQ(armed, "armed " + QByteArray::number(in));
    EXPECT_TRUE(armedError.isEmpty());
    std::optional<Timer> t = h.timer();
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->absolute);
    EXPECT_NEAR(t->secondsLeft, 3600, 5);

    struct Row {
        const char* name;
        QByteArray line;
        QByteArray answer;
    };
    // The 19 nines do not fit a signed 64-bit number and must still be refused as far, not as no
    // number. The 100000 digits must be refused for their length, though they are all digits.
    const Row rows[] = {
        {"text", "seven", "refused number"},
        {"a number with text after it", "1767600000x", "refused number"},
        {"empty", "", "refused number"},
        {"negative", "-5", "refused past"},
        {"past", QByteArray::number(now() - 10), "refused past"},
        {"more than 400 days ahead", QByteArray::number(now() + 401LL * 86400), "refused far"},
        {"beyond any clock", QByteArray(19, '9'), "refused far"},
        {"a huge line", QByteArray(100000, '1'), "refused long"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto [answer, error] = h.send(r.line);
        EXPECT_EQ(answer, r.answer);
        EXPECT_TRUE(error.startsWith("velmora-wake: ")) << error.constData();
        t = h.timer();
        ASSERT_TRUE(t);
        // The time left is worked out anew for each row, because every send takes a while of its
        // own.
        EXPECT_NEAR(t->secondsLeft, in - now(), 5) << "the armed time stays";
    }

    // A later time replaces the first; 0 leaves none.
    EXPECT_EQ(h.send(QByteArray::number(in + 60)).first, "armed " + QByteArray::number(in + 60));
    EXPECT_NEAR(h.timer()->secondsLeft, 3660, 5);
    EXPECT_EQ(h.send("0").first, "disarmed");
    // The timer is read without a check here, so the helper must keep its descriptor open after
    // disarming.
    EXPECT_EQ(h.timer()->secondsLeft, 0);
}

TEST(VelmoraWake, TheArmedTimerGoesOff) {
    if (!holdsWakeCapability()) GTEST_SKIP() << "needs CAP_WAKE_ALARM (run as root)";
    Helped h;
    ASSERT_TRUE(h.started);
    const qint64 in = now() + 2;
    ASSERT_EQ(h.send(QByteArray::number(in)).first, "armed " + QByteArray::number(in));
    const QDeadlineTimer deadline(10000);
    while (h.timer() && h.timer()->ticks == 0 && !deadline.hasExpired()) QThread::msleep(100);
    ASSERT_TRUE(h.timer());
    // The kernel shows the count that a read of the descriptor would return. It is 1 only if the
    // timer does not repeat and the helper has not read it, as a read sets the count back to 0.
    EXPECT_EQ(h.timer()->ticks, 1);
}

TEST(VelmoraWake, WithoutTheCapabilityItSaysSoAtEveryLine) {
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) GTEST_SKIP() << "no setpriv";
    // A capability outside the bounding set is not granted on exec, not even to root. setpriv then
    // becomes the helper by exec, so the process id that timer() looks up is the helper's own.
    Helped h(
        {setpriv, QStringLiteral("--inh-caps=-all"), QStringLiteral("--bounding-set=-wake_alarm")});
    ASSERT_TRUE(h.started);
    // Disarming is refused like arming, although 0 asks for no wake-up.
    for (const QByteArray& line : {QByteArray::number(now() + 3600), QByteArray("0")}) {
        SCOPED_TRACE(line.constData());
        auto [answer, error] = h.send(line);
        EXPECT_EQ(answer, "refused capability");
        EXPECT_TRUE(error.contains("CAP_WAKE_ALARM")) << error.constData();
    }
    EXPECT_FALSE(h.timer());
}

TEST(VelmoraWake, EndsWhenItsInputCloses) {
    Helped h;
    ASSERT_TRUE(h.started);
    // The answer is left unread, as it depends on the capability; the exchange only makes sure
    // that the helper is up and reading before its input closes.
    h.send("0");
    h.p.closeWriteChannel();
    ASSERT_TRUE(h.p.waitForFinished(5000));
    EXPECT_EQ(h.p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(h.p.exitCode(), 0);
}

}  // namespace
