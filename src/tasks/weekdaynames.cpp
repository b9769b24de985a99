// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/weekdaynames.h"

namespace velmora {

// Holds the shared weekday names; every entry is an empty string until the fill function has run,
// so that must come before any lookup.
std::array<QString, 8> WeekdayNames;

void fillWeekdayNames() {
    // The empty first entry lets weekday numbers index directly: 3 gives "Среда".
    WeekdayNames = {QString(),
                    QStringLiteral("Понедельник"),
                    QStringLiteral("Вторник"),
                    QStringLiteral("Среда"),
                    QStringLiteral("Четверг"),
                    QStringLiteral("Пятница"),
                    QStringLiteral("Суббота"),
                    QStringLiteral("Воскресенье")};
}

}  // namespace velmora
