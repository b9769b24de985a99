// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/canberra/canberrasoundplayer.h"

#include "platform/programmodule.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// What the player's thread did with its output: how many sounds played and
// on which thread; a play may be held until the test lets it go.
struct Plays {
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    int outputs = 0;
    bool hold = false;

    // Waits (at most a generous while, for a broken player) until n plays began.
    bool reach(int n) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 10s, [&] { return started >= n; });
    }
    void release() {
        const std::lock_guard lock(mutex);
        hold = false;
        changed.notify_all();
    }
};

class HeldOutput final : public SoundOutput {
  public:
    explicit HeldOutput(Plays& plays) : plays_(plays) {}
    void play() override {
        std::unique_lock lock(plays_.mutex);
        ++plays_.started;
        plays_.changed.notify_all();
        plays_.changed.wait(lock, [&] { return !plays_.hold; });
    }

  private:
    Plays& plays_;
};

CanberraSoundPlayer::OutputMaker makerFor(Plays& plays) {
    return [&plays] {
        const std::lock_guard lock(plays.mutex);
        ++plays.outputs;
        return std::make_unique<HeldOutput>(plays);
    };
}

// One sound for each balloon that asks for one, through one connection.
TEST(CanberraSoundPlayer, EachRequestPlaysOnceOnItsThread) {
    Plays plays;
    {
        CanberraSoundPlayer player(makerFor(plays));
        {
            const std::lock_guard lock(plays.mutex);
            EXPECT_EQ(plays.outputs, 0) << "no connection before the first sound";
        }
        player.playReminder();
        ASSERT_TRUE(plays.reach(1));
        player.playReminder();
        ASSERT_TRUE(plays.reach(2));
    }
    EXPECT_EQ(plays.started, 2);
    EXPECT_EQ(plays.outputs, 1);
}

// Requests made while a sound still plays give one more sound after it, not
// one each; the caller is never held up by the sound.
TEST(CanberraSoundPlayer, RequestsDuringASoundGiveOneMore) {
    Plays plays;
    plays.hold = true;
    {
        CanberraSoundPlayer player(makerFor(plays));
        player.playReminder();
        ASSERT_TRUE(plays.reach(1));
        player.playReminder();
        player.playReminder();
        player.playReminder();
        plays.release();
        ASSERT_TRUE(plays.reach(2));
    }
    EXPECT_EQ(plays.started, 2);
}

// What the program said through Qt's messages, from any thread.
struct Said {
    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    static inline QStringList lines;
    static void record(QtMsgType, const QMessageLogContext&, const QString& text) {
        const std::lock_guard lock(mutex);
        lines << text;
        changed.notify_all();
    }
    static bool reach(int n) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 10s, [n] { return lines.size() >= n; });
    }
};

// Without the sound module the balloon goes on silently and the reason is
// told, naming the module and where it was looked for.
TEST(CanberraSoundPlayer, WithoutItsModuleTellsWhyNothingPlays) {
    const QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    const QtMessageHandler old = qInstallMessageHandler(&Said::record);
    {
        CanberraSoundPlayer player(QStringList{empty.path()});
        player.playReminder();
        EXPECT_TRUE(Said::reach(1));
    }
    qInstallMessageHandler(old);
    const std::lock_guard lock(Said::mutex);
    ASSERT_EQ(Said::lines.size(), 1) << Said::lines.join(u'|').toStdString();
    EXPECT_TRUE(Said::lines[0].contains(QStringLiteral("the reminder's sound does not play")));
    EXPECT_TRUE(Said::lines[0].contains(QStringLiteral("velmora-sound.so не найден")));
    EXPECT_TRUE(Said::lines[0].contains(empty.path()));
}

// The build's own sound module loads and makes its output (which connects
// to the sound server only when it plays).
TEST(CanberraSoundPlayer, TheBuildsModuleMakesTheOutput) {
    const ProgramModule module =
        ProgramModule::load(QString::fromLatin1(SoundModuleFile), SoundModuleEntry,
                            {QStringLiteral(VELMORA_BUILD_DIR)});
    ASSERT_TRUE(module.loaded()) << module.problem().toStdString();
    const std::unique_ptr<SoundOutput> output(module.entryAs<SoundModuleFunction>()());
    EXPECT_NE(output, nullptr);
}

}  // namespace
}  // namespace velmora
