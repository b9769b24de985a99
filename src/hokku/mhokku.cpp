#include "hokku/mhokku.h"

namespace velmora {

// Placeholder until the line tables land.
QString MakeHokku(RandomSource&, const Clock&) { return QString(); }

}  // namespace velmora
