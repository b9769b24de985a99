// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/taskid.h"

#include "platform/numbers.h"

#include <QByteArray>

#include <string_view>

namespace velmora {

// Checks the characters first and leaves the range to toShort, which alone would also take a plus
// or surrounding blanks: "-32768" parses, while "+5" and "32768" give nothing.
std::optional<std::int16_t> parseTaskId(QByteArrayView text) {
    const QByteArrayView digits = text.startsWith('-') ? text.sliced(1) : text;
    if (!isDecimalDigits(std::string_view(digits.data(), static_cast<std::size_t>(digits.size()))))
        return std::nullopt;
    bool ok = false;
    const std::int16_t id = text.toByteArray().toShort(&ok);
    if (!ok) return std::nullopt;
    return id;
}

}  // namespace velmora
