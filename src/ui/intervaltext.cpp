// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/intervaltext.h"

#include "platform/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

namespace velmora {

namespace {

bool ignored(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n';
}

// Walks the text skipping the ignored characters.
class Reader {
  public:
    explicit Reader(QStringView text) : text_(text) { skip(); }
    bool atEnd() const { return pos_ >= text_.size(); }
    char16_t peek() const { return atEnd() ? u'\0' : text_[pos_].unicode(); }
    void next() {
        ++pos_;
        skip();
    }

  private:
    void skip() {
        while (pos_ < text_.size() && ignored(text_[pos_].unicode())) ++pos_;
    }
    QStringView text_;
    qsizetype pos_ = 0;
};

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

int digitValue(char16_t c, int radix) {
    int v = -1;
    if (c >= u'0' && c <= u'9') {
        v = c - u'0';
    } else if (c >= u'a' && c <= u'f') {
        v = c - u'a' + 10;
    } else if (c >= u'A' && c <= u'F') {
        v = c - u'A' + 10;
    }
    return v < radix ? v : -1;
}

constexpr double OutOfRange = std::numeric_limits<double>::infinity();

// &H / &O: the digits after the prefix; a value too large for any interval
// saturates instead of wrapping.
double radixNumber(Reader& r, int radix) {
    std::uint64_t value = 0;
    bool huge = false;
    for (int d = digitValue(r.peek(), radix); d >= 0; d = digitValue(r.peek(), radix)) {
        if (!huge) {
            value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
            huge = value > 0xFFFFFFFFu;
        }
        r.next();
    }
    return huge ? OutOfRange : static_cast<double>(value);
}

// Sign, digits, point, digits, exponent: the accepted characters are gathered
// in plain ASCII and converted without the locale (the decimal point is
// always ".").
double decimalNumber(Reader& r) {
    std::string s;
    if (r.peek() == u'+' || r.peek() == u'-') {
        if (r.peek() == u'-') s.push_back('-');
        r.next();
    }
    bool anyDigit = false;
    while (isDigit(r.peek())) {
        s.push_back(static_cast<char>(r.peek()));
        anyDigit = true;
        r.next();
    }
    if (r.peek() == u'.') {
        s.push_back('.');
        r.next();
        while (isDigit(r.peek())) {
            s.push_back(static_cast<char>(r.peek()));
            anyDigit = true;
            r.next();
        }
    }
    if (!anyDigit) return 0;
    if (r.peek() == u'e' || r.peek() == u'E') {
        // The exponent counts only with at least one digit; "2e" reads as 2.
        std::string exp = "e";
        r.next();
        if (r.peek() == u'+' || r.peek() == u'-') {
            exp.push_back(static_cast<char>(r.peek()));
            r.next();
        }
        bool expDigit = false;
        int significant = 0;
        while (isDigit(r.peek())) {
            // Leading zeros of the exponent add nothing. Beyond nine digits
            // no text short enough to hold in memory can bring the value
            // back into range, so the exponent is capped there.
            if (r.peek() != u'0' || significant > 0) {
                if (significant < 9) exp.push_back(static_cast<char>(r.peek()));
                ++significant;
            }
            expDigit = true;
            r.next();
        }
        if (significant > 9) exp.push_back('0');  // still far out of range
        if (expDigit) s += significant == 0 ? std::string("e0") : exp;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    (void)end;
    // Too large or too small for a double: either way no 16-bit interval, or 0.
    if (ec == std::errc::result_out_of_range) return 0;
    if (ec != std::errc()) return 0;
    return value;
}

double numberFromText(QStringView text) {
    Reader r(text);
    if (r.peek() == u'&') {
        r.next();
        const char16_t p = r.peek();
        if (p == u'h' || p == u'H') {
            r.next();
            return radixNumber(r, 16);
        }
        if (p == u'o' || p == u'O') {
            r.next();
            return radixNumber(r, 8);
        }
        return 0;
    }
    return decimalNumber(r);
}

}  // namespace

std::int16_t intervalFromText(QStringView text) {
    const double v = numberFromText(text);
    if (!std::isfinite(v)) return 0;
    return roundHalfEvenTo<std::int16_t>(v).value_or(0);
}

}  // namespace velmora
