// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringView>

#include <cstdint>

namespace velmora {

// The editor's interval box read as a number of minutes.
//
// Blanks, tabs and line feeds anywhere in the text are ignored. The number is
// read from the start of what remains: an optional sign, digits, an optional
// decimal point (always ".") with further digits and an optional exponent
// (E or e, optional sign, digits); or "&H" / "&O" (either case) followed by
// hexadecimal or octal digits. Reading stops at the first character that
// cannot continue the number; a text without a leading number reads as 0.
// The value is rounded to the nearest integer, an exact half to the even
// neighbour. A value outside the 16-bit range reads as 0, so an interval
// that cannot be stored keeps the dialog's OK unavailable.
//
// Pure: depends on nothing but the text (not on the locale).
std::int16_t intervalFromText(QStringView text);

}  // namespace velmora
