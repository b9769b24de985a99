#include "platform/notifyicondata.h"

#include "platform/littleendian.h"

namespace velmora {

void putInt32(NotifyIconRecord& record, int offset, std::int32_t value) {
    putLe32(record.data() + offset, static_cast<std::uint32_t>(value));
}

std::int32_t getInt32(const NotifyIconRecord& record, int offset) {
    return static_cast<std::int32_t>(getLe32(record.data() + offset));
}

}  // namespace velmora
