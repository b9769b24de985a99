// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

class QAbstractItemView;

namespace velmora {

// True when the list holds at least n rows (a list without a model holds none).
bool ListHasItem(const QAbstractItemView& list, std::int16_t n);

}  // namespace velmora
