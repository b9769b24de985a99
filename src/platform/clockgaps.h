// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/datetime.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace velmora {

// One stretch of wall time the clock jumps over.
struct ClockGap {
    DateTime begin;  // the first wall time skipped
    DateTime end;    // the first wall time shown again
};

// The stretches of local wall-clock time that the clock jumps over when it
// is put forward (the spring change, 02:00 to 03:00 in much of Europe): no
// reading of the local clock ever falls in them, so no minute check sees
// their minutes. Times the clock shows twice (the autumn change) are no gap.
class ClockGaps {
  public:
    ClockGaps() = default;
    ClockGaps(const ClockGaps&) = delete;
    ClockGaps& operator=(const ClockGaps&) = delete;
    virtual ~ClockGaps() = default;

    // The gap the local wall time `wall` lies in, if any.
    virtual std::optional<ClockGap> gapAt(DateTime wall) const = 0;
    // The first gap that ends after `wall` and begins before `until`, if any.
    virtual std::optional<ClockGap> nextGap(DateTime wall, DateTime until) const = 0;
    // The wall time `seconds` real seconds after the wall time `wall`: the
    // gaps on the way are added, and where the clock is put back the times
    // it shows twice are counted once. This one knows only the gaps.
    virtual DateTime wallAfter(DateTime wall, std::int64_t seconds) const;
};

// A clock that is never put forward (tests, and wall time taken as it is).
class NoClockGaps final : public ClockGaps {
  public:
    std::optional<ClockGap> gapAt(DateTime) const override { return std::nullopt; }
    std::optional<ClockGap> nextGap(DateTime, DateTime) const override { return std::nullopt; }
};

// The gaps of the system's local time zone, as the C library gives it (the
// same local time as SystemClock's). The gaps of a stretch of days are
// found once, on first asking, and kept; later asks cost a lookup. For one
// thread (the user-interface thread), like the rest of the program.
class SystemClockGaps final : public ClockGaps {
  public:
    std::optional<ClockGap> gapAt(DateTime wall) const override;
    std::optional<ClockGap> nextGap(DateTime wall, DateTime until) const override;
    // By the C library's offsets: also across the autumn change.
    DateTime wallAfter(DateTime wall, std::int64_t seconds) const override;

  private:
    const std::vector<ClockGap>& gapsOfBlock(std::int32_t block) const;

    mutable std::map<std::int32_t, std::vector<ClockGap>> blocks_;
};

// When the system's local clock, at the Unix time `unixSeconds`, shows wall
// times a second time because the zone put it back less than a day before
// (the autumn change): the wall time at which their first showing ended
// (03:00 in much of Europe), before which a program that ran all along has
// checked every minute. Nothing at any other time.
std::optional<DateTime> shownTwiceUntil(std::int64_t unixSeconds);

}  // namespace velmora
