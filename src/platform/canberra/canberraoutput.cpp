// SPDX-License-Identifier: GPL-3.0-or-later
// The sound module: the reminder's sound through libcanberra, loaded by the
// tray program at its first sound.
#include "platform/canberra/soundmodule.h"
#include "platform/programmodule.h"
#include "platform/soundplayer.h"

#include <canberra.h>

#include <QtDebug>

namespace velmora {

namespace {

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

}  // namespace velmora

VELMORA_MODULE_STAMP()

extern "C" __attribute__((visibility("default"))) velmora::SoundOutput* velmora_sound_output() {
    return new velmora::Connection();
}
