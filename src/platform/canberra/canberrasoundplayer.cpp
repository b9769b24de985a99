// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/canberra/canberrasoundplayer.h"

#include "platform/canberra/soundmodule.h"
#include "platform/programmodule.h"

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

// Without the sound module nothing plays; the reason is told once, as a
// failed connection is.
class MissingOutput final : public SoundOutput {
  public:
    explicit MissingOutput(QString why) : why_(std::move(why)) {}
    void play() override {
        if (told_) return;
        told_ = true;
        qInfo("Velmora: the reminder's sound does not play (%s)", qUtf8Printable(why_));
    }

  private:
    QString why_;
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

CanberraSoundPlayer::CanberraSoundPlayer() : CanberraSoundPlayer(programLibFolders()) {}

CanberraSoundPlayer::CanberraSoundPlayer(QStringList moduleFolders)
    : CanberraSoundPlayer([folders = std::move(moduleFolders)]() -> std::unique_ptr<SoundOutput> {
          const ProgramModule module =
              ProgramModule::load(QString::fromLatin1(SoundModuleFile), SoundModuleEntry, folders);
          if (!module.loaded()) return std::make_unique<MissingOutput>(module.problem());
          return std::unique_ptr<SoundOutput>(module.entryAs<SoundModuleFunction>()());
      }) {}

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
