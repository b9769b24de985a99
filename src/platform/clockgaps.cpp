#include "platform/clockgaps.h"

#include <ctime>

namespace velmora {

namespace {

// Wall time is looked up in blocks of this many days.
constexpr std::int64_t kBlockDays = 128;
constexpr std::int64_t kDay = 86400;
// Seconds from day zero (30.12.1899) to the Unix epoch.
constexpr std::int64_t kUnixEpoch = 25569 * kDay;
// The sampling step while looking for changes of the offset: no zone
// changes its offset twice within it.
constexpr std::int64_t kStep = 6 * 3600;

// The local offset from UTC, in seconds, at the Unix time t.
std::int64_t localOffset(std::int64_t t) {
    const time_t tt = static_cast<time_t>(t);
    std::tm tm{};
    if (!localtime_r(&tt, &tm)) return 0;
    return tm.tm_gmtoff;
}

std::int64_t floorDivision(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

std::int32_t blockOf(DateTime wall) {
    return static_cast<std::int32_t>(floorDivision(wall.days(), kBlockDays));
}

}  // namespace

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
    const std::int64_t wallBegin = std::int64_t{block} * kBlockDays * kDay;
    const std::int64_t wallEnd = wallBegin + kBlockDays * kDay;
    // Unix times whose local wall time may fall in the block, with a day to
    // spare on each side for any offset.
    const std::int64_t from = wallBegin - kUnixEpoch - kDay;
    const std::int64_t to = wallEnd - kUnixEpoch + kDay;
    std::int64_t before = localOffset(from);
    for (std::int64_t t = from; t < to; t += kStep) {
        const std::int64_t after = localOffset(t + kStep);
        if (after != before) {
            // The first second of the new offset, between t and t + kStep.
            std::int64_t lo = t;
            std::int64_t hi = t + kStep;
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
                const std::int64_t begin = hi + before + kUnixEpoch;
                const std::int64_t end = hi + after + kUnixEpoch;
                if (end > wallBegin && begin < wallEnd)
                    gaps.push_back({DateTime::fromSeconds(begin), DateTime::fromSeconds(end)});
            }
        }
        before = after;
    }
    return blocks_.emplace(block, std::move(gaps)).first->second;
}

}  // namespace velmora
