// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/datetime.h"

#include <QStringList>

#include <optional>

namespace velmora {

// The computer's one wake alarm: the moment a sleeping computer wakes by
// itself. Owned by the composition root; the real one talks to the
// velmora-wake helper through pipes, tests record what was armed.
class WakeAlarm {
  public:
    WakeAlarm() = default;
    WakeAlarm(const WakeAlarm&) = delete;
    WakeAlarm& operator=(const WakeAlarm&) = delete;
    virtual ~WakeAlarm() = default;

    // Arms the alarm for the local moment `at`, replacing the one armed
    // before; nothing disarms it. Never waits: the answer comes later.
    virtual void arm(std::optional<DateTime> at) = 0;
    // Waits at most timeoutMs for the answer to the last arm. True when it
    // came (or nothing was waiting for one), whatever it said.
    virtual bool waitArmed(int timeoutMs) = 0;
    // What keeps a wake from working, each in the user's words
    // (wakestatus.h); empty when the alarm can be armed. May start the
    // helper and wait for it briefly: for windows and the command line,
    // never for the minute check.
    virtual QStringList problems() = 0;
};

}  // namespace velmora
