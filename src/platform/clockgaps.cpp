// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/clockgaps.h"

#include "platform/datetime.h"
#include "platform/numbers.h"

#include <algorithm>
#include <ctime>

namespace velmora {

namespace {

// Wall time is looked up in blocks of this many days.
constexpr std::int64_t BlockDays = 128;
// The sampling step while looking for changes of the offset: no zone
// changes its offset twice within it.
constexpr std::int64_t Step = 6 * 3600;

// The local offset from UTC, in seconds, at the Unix time t.
std::int64_t localOffset(std::int64_t t) {
    const time_t tt = static_cast<time_t>(t);
    std::tm tm{};
    if (!localtime_r(&tt, &tm)) return 0;
    return tm.tm_gmtoff;
}

std::int32_t blockOf(DateTime wall) {
    return static_cast<std::int32_t>(floorDiv(wall.days(), BlockDays));
}

}  // namespace

DateTime ClockGaps::wallAfter(DateTime wall, std::int64_t seconds) const {
    std::int64_t target = wall.seconds() + seconds;
    std::int64_t cursor = wall.seconds();
    for (int guard = 0; guard < 100; ++guard) {
        const auto gap = nextGap(DateTime::fromSeconds(cursor), DateTime::fromSeconds(target + 1));
        if (!gap || gap->begin.seconds() > target || gap->end.seconds() <= cursor) break;
        target += gap->end.seconds() - std::max(gap->begin.seconds(), cursor);
        cursor = gap->end.seconds();
    }
    return DateTime::fromSeconds(target);
}

DateTime SystemClockGaps::wallAfter(DateTime wall, std::int64_t seconds) const {
    // The Unix time the wall time shows (a wall time shown twice: one of
    // them; one in a gap: as the C library reads it), then on by real time.
    const std::int64_t local = wall.seconds() - UnixEpochSeconds;
    std::int64_t t = local - localOffset(local);
    t = local - localOffset(t);
    const std::int64_t after = t + seconds;
    return DateTime::fromSeconds(after + localOffset(after) + UnixEpochSeconds);
}

std::optional<ClockGap> SystemClockGaps::gapAt(DateTime wall) const {
    for (const ClockGap& g : gapsOfBlock(blockOf(wall)))
        if (g.begin <= wall && wall < g.end) return g;
    return std::nullopt;
}

std::optional<ClockGap> SystemClockGaps::nextGap(DateTime wall, DateTime until) const {
    // Each block's gaps are in time order; a gap across a block boundary is
    // in both blocks, and found in the first.
    for (std::int32_t block = blockOf(wall); block <= blockOf(until); ++block) {
        for (const ClockGap& g : gapsOfBlock(block)) {
            if (g.begin >= until) return std::nullopt;
            if (g.end > wall) return g;
        }
    }
    return std::nullopt;
}

const std::vector<ClockGap>& SystemClockGaps::gapsOfBlock(std::int32_t block) const {
    const auto found = blocks_.find(block);
    if (found != blocks_.end()) return found->second;

    std::vector<ClockGap> gaps;
    const std::int64_t wallBegin = std::int64_t{block} * BlockDays * SecondsPerDay;
    const std::int64_t wallEnd = wallBegin + BlockDays * SecondsPerDay;
    // Unix times whose local wall time may fall in the block, with a day to
    // spare on each side for any offset.
    const std::int64_t from = wallBegin - UnixEpochSeconds - SecondsPerDay;
    const std::int64_t to = wallEnd - UnixEpochSeconds + SecondsPerDay;
    std::int64_t before = localOffset(from);
    for (std::int64_t t = from; t < to; t += Step) {
        const std::int64_t after = localOffset(t + Step);
        if (after != before) {
            // The first second of the new offset, between t and t + Step.
            std::int64_t lo = t;
            std::int64_t hi = t + Step;
            while (hi - lo > 1) {
                const std::int64_t mid = lo + (hi - lo) / 2;
                if (localOffset(mid) == before)
                    lo = mid;
                else
                    hi = mid;
            }
            if (after > before) {
                // Put forward: the wall times from the old reading of that
                // second up to the new one never show.
                const std::int64_t begin = hi + before + UnixEpochSeconds;
                const std::int64_t end = hi + after + UnixEpochSeconds;
                if (end > wallBegin && begin < wallEnd)
                    gaps.push_back({DateTime::fromSeconds(begin), DateTime::fromSeconds(end)});
            }
        }
        before = after;
    }
    return blocks_.emplace(block, std::move(gaps)).first->second;
}

std::optional<DateTime> shownTwiceUntil(std::int64_t unixSeconds) {
    // The latest change of the offset in the day before, if any.
    const std::int64_t now = localOffset(unixSeconds);
    for (std::int64_t hi = unixSeconds; hi > unixSeconds - SecondsPerDay; hi -= Step) {
        const std::int64_t before = localOffset(hi - Step);
        if (before == now) continue;
        std::int64_t lo = hi - Step;  // the old offset's
        while (hi - lo > 1) {
            const std::int64_t mid = lo + (hi - lo) / 2;
            if (localOffset(mid) == now)
                hi = mid;
            else
                lo = mid;
        }
        // Put back at hi: the wall times from hi's new reading up to its old
        // one show again.
        const std::int64_t firstShowingEnd = hi + before;
        if (before > now && unixSeconds + now < firstShowingEnd)
            return DateTime::fromSeconds(firstShowingEnd + UnixEpochSeconds);
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace velmora
