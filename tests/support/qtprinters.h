// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/datetime.h"

#include <QString>

#include <ostream>

// Lets GoogleTest print a QString as its text instead of its bytes.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace velmora {
// A date-time as dd.MM.yyyy HH:mm:ss (found by argument lookup).
inline void PrintTo(const DateTime& t, std::ostream* os) {
    *os << shortDateText(t).toStdString() << ' ' << twoDigits(t.hour()).toStdString() << ':'
        << twoDigits(t.minute()).toStdString() << ':' << twoDigits(t.second()).toStdString();
}
}  // namespace velmora
