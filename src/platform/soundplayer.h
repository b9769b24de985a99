// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace velmora {

// The reminder's sound: the event of the freedesktop sound theme that a
// balloon asks for, played in the desktop's own theme and volume.
inline constexpr char ReminderSoundName[] = "alarm-clock-elapsed";

// Plays the reminder's sound without waiting for it. Owned by the
// composition root and passed by reference; tests record the calls.
class SoundPlayer {
  public:
    SoundPlayer() = default;
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;
    virtual ~SoundPlayer() = default;

    // Starts the sound once and returns at once, on the UI thread, never
    // waiting for the sound server. Without a sound server, a sound theme or
    // a sound device nothing plays and nothing is reported.
    virtual void playReminder() = 0;
};

// Plays nothing: for a program without sound (the command line, a build
// without a sound library).
class SilentSoundPlayer final : public SoundPlayer {
  public:
    void playReminder() override {}
};

}  // namespace velmora
