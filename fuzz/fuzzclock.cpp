// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzzclock.h"

#include <cstdio>
#include <cstdlib>

namespace velmora::fuzz {

// Joins bytes in pairs, low byte first, into UTF-16 units, leaving out an odd last byte, and ends
// a run by abort() so that the fuzzer sees a crash.
QString utf16Text(const std::uint8_t* data, std::size_t size) {
    QString s;
    s.reserve(static_cast<qsizetype>(size / 2));
    for (std::size_t i = 0; i + 1 < size; i += 2)
        s.append(QChar(static_cast<char16_t>(data[i] | (data[i + 1] << 8))));
    return s;
}

void broken(const char* what) {
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

}  // namespace velmora::fuzz
