// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringView>

#include <array>
#include <cstddef>

namespace velmora {

inline constexpr std::size_t HokkuTableSize = 85;

// The two line tables of MakeHokku, indexes 0 to 84. Constant; only the
// generator (and the check of their form) reads them.
extern const std::array<QStringView, HokkuTableSize> HokkuLines;
extern const std::array<QStringView, HokkuTableSize> HokkuEndings;

}  // namespace velmora
