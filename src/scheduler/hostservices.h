// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace velmora {

class Clock;
class MessageBoxes;
class NotificationArea;
class ProgramEnd;
class ProgramStarter;
class RandomSource;

// The services the start-up and the host window need, owned by the
// composition root.
struct HostServices {
    const Clock& clock;
    MessageBoxes& boxes;
    NotificationArea& area;
    ProgramStarter& starter;
    RandomSource& random;
    ProgramEnd& programEnd;
    // The screen's horizontal twips per pixel.
    std::function<float()> twipsPerPixelX;
    // Whether the desktop asks for quiet («Не беспокоить»); unset, never.
    std::function<bool()> quiet = {};
    // Whether this machine only syncs its tasks and fires none of them
    // (velmora --sync-setup ... --no-alarms); unset, it fires them.
    std::function<bool()> noAlarms = {};
    // Runs known once quiet can be read (the desktop's first answers are
    // in, or were waited for long enough), at once or from the event loop;
    // the start-up check waits for it. Unset, at once.
    std::function<void(std::function<void()> known)> whenQuietKnown = {};
};

}  // namespace velmora
