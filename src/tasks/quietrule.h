// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace velmora {

// What becomes of one reminder in a balloon, by whether its task is
// important, whether the desktop asks for quiet («Не беспокоить»), whether
// the task asks for a sound and whether the reminder comes back until it is
// marked done. Every reminder goes to the journal and, where the desktop
// keeps one, to its list.
struct ReminderWay {
    // Shown on screen (a banner); while quiet the desktop keeps it only in
    // its list.
    bool banner = true;
    // Plays the task's sound.
    bool sounded = false;
    // Comes back every few minutes (a held-back one again once quiet ends).
    bool repeats = false;
    // Counted in the summary shown when quiet ends.
    bool heldBack = false;

    bool operator==(const ReminderWay&) const = default;
};

// An important reminder gets through the quiet as if there were none; any
// other one keeps quiet: no banner, no sound, no return, and is counted.
constexpr ReminderWay reminderWay(bool important, bool quiet, bool sound, bool repeating) {
    const bool through = important || !quiet;
    return {through, sound && through, repeating && through, !through};
}

}  // namespace velmora
