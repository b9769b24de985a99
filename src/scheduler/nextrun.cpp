#include "scheduler/nextrun.h"

namespace velmora {

std::optional<DateTime> nextRun(clsTask& /*task*/, DateTime /*from*/) {
    return std::nullopt;  // placeholder until the calculation lands
}

}  // namespace velmora
