// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace velmora {

// The sound server's end of the reminder's sound, as the player's thread
// uses it.
class SoundOutput {
  public:
    SoundOutput() = default;
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;
    virtual ~SoundOutput() = default;
    // Plays the reminder's sound once, waiting as long as that takes;
    // failures are the output's own to handle.
    virtual void play() = 0;
};

// The sound module (canberraoutput.cpp): its file among the program's
// modules and its entry, which makes an output playing through libcanberra
// (owned by the caller, used on one thread).
inline constexpr char SoundModuleFile[] = "velmora-sound.so";
inline constexpr char SoundModuleEntry[] = "velmora_sound_output";
using SoundModuleFunction = SoundOutput*();

}  // namespace velmora
