// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's interval reader over any text: it never fails, and blanks,
// tabs and line feeds anywhere make no difference to the value.
#include "fuzzclock.h"
#include "ui/intervaltext.h"

#include <cstddef>
#include <cstdint>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString texts[] = {
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
        fuzz::utf16Text(data, size)};
    for (const QString& text : texts) {
        const std::int16_t value = intervalFromText(text);
        QString bare = text;
        bare.remove(QLatin1Char(' ')).remove(QLatin1Char('\t')).remove(QLatin1Char('\n'));
        if (intervalFromText(bare) != value) fuzz::broken("blanks change the interval");
    }
    return 0;
}
