// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/canberra/soundmodule.h"
#include "platform/soundplayer.h"

#include <QStringList>

#include <functional>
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
//
// The sound server itself is behind SoundOutput, so that the hand-over and
// its thread are tested without one; the real one comes from the sound
// module (soundmodule.h), loaded on the player's thread at the first sound,
// so that a start maps neither libcanberra nor its sound backends. Without
// the module nothing plays and the reason goes to the program's output once.
class CanberraSoundPlayer final : public SoundPlayer {
  public:
    using OutputMaker = std::function<std::unique_ptr<SoundOutput>()>;

    // Plays through libcanberra, the sound module found in the program's
    // folders (programLibFolders).
    CanberraSoundPlayer();
    // The same with the module looked for in moduleFolders.
    explicit CanberraSoundPlayer(QStringList moduleFolders);
    // Plays through the output makeOutput gives, made and used on the
    // player's thread only.
    explicit CanberraSoundPlayer(OutputMaker makeOutput);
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
