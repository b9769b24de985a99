#include "platform/numbers.h"

#include <cmath>

namespace velmora {

double roundHalfEven(double v) {
    double r = std::round(v);  // halves away from zero
    // v - r is exact, so an exact half is seen as one.
    if (std::fabs(v - r) == 0.5) r = 2.0 * std::round(v / 2.0);
    return r;
}

}  // namespace velmora
