// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/datetime.h"

#include <QString>

#include <cstdint>

namespace velmora {

// The local date and time now. The real clock reads the system's local time;
// tests use a settable one. Read anew at every use.
class Clock {
  public:
    Clock() = default;
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;
    virtual ~Clock() = default;

    // Local wall-clock time in milliseconds since day zero.
    virtual std::int64_t nowMsecs() const = 0;

    DateTime now() const;    // whole seconds
    DateTime today() const;  // the date at midnight
    // Today's date in the short date format. The text of the last day asked
    // for is kept, so repeated calls on one day return a shared copy and
    // allocate nothing.
    QString todayText() const;

  private:
    mutable std::int32_t cachedDay_ = 0;
    mutable QString cachedText_;
};

// The system's local time (clock_gettime and localtime_r, so libfaketime
// controls it too).
class SystemClock final : public Clock {
  public:
    std::int64_t nowMsecs() const override;
};

}  // namespace velmora
