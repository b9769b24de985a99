// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/apperror.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace velmora {

// The number rules the program shares with the data it reads and the
// callbacks it gets: halves round to the even neighbour, integer division
// rounds towards minus infinity, and milliseconds become whole seconds the
// same way.

// Whether the text is one or more of the digits 0-9 and nothing else (no
// sign, no blanks).
bool isDecimalDigits(std::string_view text);

// v to the nearest integer, an exact half to the even neighbour (2.5 -> 2,
// 3.5 -> 4, -2.5 -> -2), whatever the floating-point rounding mode is. A NaN
// or an infinity comes back as it went in.
double roundHalfEven(double v);

// roundHalfEven(v) when that lies in T's range; nothing otherwise (NaN too).
template <typename T>
std::optional<T> roundHalfEvenTo(double v) {
    const double r = roundHalfEven(v);
    if (!(r >= static_cast<double>(std::numeric_limits<T>::min()) &&
          r <= static_cast<double>(std::numeric_limits<T>::max())))
        return std::nullopt;
    return static_cast<T>(r);
}

// roundHalfEvenTo<T>(v), or the overflow error (6) when v is out of T's range.
template <typename T>
T roundHalfEvenOrOverflow(double v) {
    if (const std::optional<T> r = roundHalfEvenTo<T>(v)) return *r;
    throw AppError::overflow();
}

// A text that is a decimal number, as a number column of the task table may
// hold one: blanks and tabs around, an optional sign, digits with a fraction
// after '.', an optional exponent. Rounded as roundHalfEvenOrOverflow; a
// value too small for a double is 0, one too large for it overflows (6).
// Any other text (also "inf", "nan", hexadecimal) is the type mismatch
// error (13).
std::int16_t int16FromNumberText(std::string_view text);

// Which of the three forms Russian puts after a whole number: 0 after 1, 21,
// 31 ... («1 день»), 1 after 2-4, 22-24 ... («3 дня»), 2 after the rest and
// 11-14 («5 дней», «12 дней»). The sign does not count. The one rule of
// number agreement; the words themselves are in words/wording.h.
int russianPluralForm(std::int64_t n);

// a / b rounded towards minus infinity (-1 / 60 is -1, not 0); b is not 0.
constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// a - floorDiv(a, b) * b: the remainder with the sign of b (-1 mod 7 is 6);
// floorDiv(a, b) * b must fit in 64 bits.
constexpr std::int64_t floorMod(std::int64_t a, std::int64_t b) {
    return a - floorDiv(a, b) * b;
}

// a / b rounded towards plus infinity; b is not 0.
constexpr std::int64_t ceilDiv(std::int64_t a, std::int64_t b) {
    return -floorDiv(-a, b);
}

// The whole second a moment in milliseconds lies in (-1 ms is second -1).
constexpr std::int64_t secondsFromMsecs(std::int64_t msecs) {
    return floorDiv(msecs, 1000);
}

}  // namespace velmora
