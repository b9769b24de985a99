// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/canberra/canberrasoundplayer.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace velmora
