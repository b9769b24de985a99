// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/moduleshared.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>

namespace velmora {

// Counts top-level rows only; n of zero or less gives true even for a list without a model.
bool ListHasItem(const QAbstractItemView& list, std::int16_t n) {
    const QAbstractItemModel* model = list.model();
    const int rows = model ? model->rowCount() : 0;
    return rows >= n;
}

}  // namespace velmora
