// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/canberra/canberrasoundplayer.h"

#include <canberra.h>

#include <QtDebug>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <utility>

namespace velmora {

namespace {

// How long the end of the program waits for a sound still being handed over.
constexpr std::chrono::milliseconds EndWait{1000};

// The connection to the sound server and its failures, on the player's
// thread only.
class Connection final : public SoundOutput {
  public:
    Connection() = default;
    ~Connection() override { drop(); }

    void play() override {
        int result = playOnce();
        // A server that went away (restarted, the user logged in again) is
        // looked for once more before this sound is given up.
        if (result != CA_SUCCESS && result != CA_ERROR_NOTFOUND && result != CA_ERROR_DISABLED) {
            drop();
            result = playOnce();
        }
        if (result != CA_SUCCESS) {
            if (result != CA_ERROR_NOTFOUND && result != CA_ERROR_DISABLED) drop();
            if (!told_) {
                told_ = true;
                qInfo("Velmora: the reminder's sound does not play (%s)", ca_strerror(result));
            }
        }
    }

  private:
    int playOnce() {
        if (!context_) {
            int r = ca_context_create(&context_);
            if (r != CA_SUCCESS) {
                context_ = nullptr;
                return r;
            }
            r = ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, "Velmora",
                                        CA_PROP_APPLICATION_ID, "velmora",
                                        CA_PROP_APPLICATION_ICON_NAME, "velmora", nullptr);
            if (r == CA_SUCCESS) r = ca_context_open(context_);
            if (r != CA_SUCCESS) return r;
        }
        return ca_context_play(context_, 0, CA_PROP_EVENT_ID, ReminderSoundName,
                               CA_PROP_EVENT_DESCRIPTION, "Напоминание Velmora", nullptr);
    }

    void drop() {
        if (context_) ca_context_destroy(context_);
        context_ = nullptr;
    }

    ca_context* context_ = nullptr;
    bool told_ = false;
};

}  // namespace

// What the player and its thread share; the thread keeps it alive should it
// outlast the player.
struct CanberraSoundPlayer::Shared {
    explicit Shared(OutputMaker maker) : makeOutput(std::move(maker)) {}

    OutputMaker makeOutput;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable ended;
    bool wanted = false;
    bool stop = false;
    bool done = false;

    void run() {
        {
            const std::unique_ptr<SoundOutput> output = makeOutput();
            std::unique_lock lock(mutex);
            for (;;) {
                wake.wait(lock, [this] { return stop || wanted; });
                if (stop) break;
                wanted = false;
                lock.unlock();
                output->play();
                lock.lock();
            }
        }
        const std::lock_guard lock(mutex);
        done = true;
        ended.notify_all();
    }
};

CanberraSoundPlayer::CanberraSoundPlayer()
    : CanberraSoundPlayer([] { return std::make_unique<Connection>(); }) {}

CanberraSoundPlayer::CanberraSoundPlayer(OutputMaker makeOutput)
    : shared_(std::make_shared<Shared>(std::move(makeOutput))) {}

CanberraSoundPlayer::~CanberraSoundPlayer() {
    if (!worker_.joinable()) return;
    std::unique_lock lock(shared_->mutex);
    shared_->stop = true;
    shared_->wake.notify_all();
    const bool ended = shared_->ended.wait_for(lock, EndWait, [this] { return shared_->done; });
    lock.unlock();
    if (ended)
        worker_.join();
    else
        worker_.detach();
}

void CanberraSoundPlayer::playReminder() {
    if (!worker_.joinable()) {
        std::shared_ptr<Shared> shared = shared_;
        try {
            worker_ = std::thread([shared] { shared->run(); });
        } catch (const std::system_error&) {
            return;  // no thread, no sound; the balloon shows as always
        }
    }
    const std::lock_guard lock(shared_->mutex);
    shared_->wanted = true;
    shared_->wake.notify_all();
}

}  // namespace velmora
