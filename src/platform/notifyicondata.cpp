#include "platform/notifyicondata.h"

namespace velmora {

void putInt32(NotifyIconRecord& record, int offset, std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) record[offset + i] = static_cast<std::uint8_t>(u >> (8 * i));
}

std::int32_t getInt32(const NotifyIconRecord& record, int offset) {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= std::uint32_t{record[offset + i]} << (8 * i);
    return static_cast<std::int32_t>(u);
}

}  // namespace velmora
