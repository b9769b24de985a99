// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace velmora {

int russianPluralForm(std::int64_t n) {
    if (n < 0) n = -n;
    const std::int64_t ones = n % 10;
    const std::int64_t tens = n % 100;
    if (ones == 1 && tens != 11) return 0;
    if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14)) return 1;
    return 2;
}

double roundHalfEven(double v) {
    double r = std::round(v);  // halves away from zero
    // v - r is exact, so an exact half is seen as one.
    if (std::fabs(v - r) == 0.5) r = 2.0 * std::round(v / 2.0);
    return r;
}

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// For a number text beyond a double's range: true when it is huge, false
// when it is as good as zero. Decided by its decimal magnitude.
bool isHuge(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && t[i] == '0') ++i;
    long long magnitude = 0;
    while (i < t.size() && isDigit(t[i])) ++i, ++magnitude;
    if (i < t.size() && t[i] == '.') {
        ++i;
        if (magnitude == 0)
            while (i < t.size() && t[i] == '0') ++i, --magnitude;
        while (i < t.size() && isDigit(t[i])) ++i;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        const bool minus = i < t.size() && t[i] == '-';
        if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
        long long e = 0;
        const auto r = std::from_chars(t.data() + i, t.data() + t.size(), e);
        if (r.ec == std::errc::result_out_of_range) return !minus;
        magnitude += minus ? -e : e;
    }
    return magnitude > 0;
}

}  // namespace

bool isDecimalDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), isDigit);
}

std::int16_t int16FromNumberText(std::string_view t) {
    while (!t.empty() && isBlank(t.front())) t.remove_prefix(1);
    while (!t.empty() && isBlank(t.back())) t.remove_suffix(1);
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    // from_chars also takes "inf", "nan" and hex forms: let only digits and '.' start.
    if (t.empty() || !(isDigit(t.front()) || t.front() == '.')) throw AppError::typeMismatch();
    double v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (end != t.data() + t.size()) throw AppError::typeMismatch();
    if (ec == std::errc::result_out_of_range) {
        if (isHuge(t)) throw AppError::overflow();
        return 0;
    }
    if (ec != std::errc()) throw AppError::typeMismatch();
    return roundHalfEvenOrOverflow<std::int16_t>(negative ? -v : v);
}

}  // namespace velmora
