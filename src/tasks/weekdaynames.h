// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <array>

namespace velmora {

// The weekday names, index 0 empty (no weekday), 1 "Понедельник" ...
// 7 "Воскресенье": the numbering of WDAY_. Filled once at start-up by
// fillWeekdayNames and never changed afterwards.
extern std::array<QString, 8> WeekdayNames;

void fillWeekdayNames();

}  // namespace velmora
