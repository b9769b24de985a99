// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace velmora {

class Clock;
class RandomSource;

// A random three-line hokku: two lines of HokkuLines and one of HokkuEndings,
// joined by "\r\n", with no break after the third. Re-seeds the source from
// the clock's time of day on every call. Never fails: at worst an empty text.
QString MakeHokku(RandomSource& random, const Clock& clock);

}  // namespace velmora
