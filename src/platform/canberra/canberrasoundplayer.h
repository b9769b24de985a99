// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/soundplayer.h"

#include <memory>
#include <thread>

namespace velmora {

// The reminder's sound through libcanberra: the sound theme's event
// ReminderSoundName, on the desktop's sound server (PulseAudio, PipeWire's
// PulseAudio service) or, without one, the sound device.
//
// Connecting to the sound server and streaming the sound may take their
// time, so both happen on a thread of the player's own, made at the first
// sound; playReminder only hands the request over. Requests made while an
// earlier one still connects or streams give one more sound after it, not
// one each. A failed connection is tried again at the next sound, so that a
// sound server started later is found. Nothing is ever reported to the user.
class CanberraSoundPlayer final : public SoundPlayer {
  public:
    CanberraSoundPlayer();
    // Waits a moment for a sound still being handed to the server, never
    // for long: a thread that does not end by then is left to the end of
    // the program.
    ~CanberraSoundPlayer() override;

    void playReminder() override;

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::thread worker_;
};

}  // namespace velmora
