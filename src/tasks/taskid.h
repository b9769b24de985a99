// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace velmora {

// A task's ID as a command or a request writes it: decimal digits, with a
// minus before them for a negative number, and nothing else (no blanks, no
// plus, no zero character), within the 16 bits of an ID. Nothing for any
// other text.
std::optional<std::int16_t> parseTaskId(QByteArrayView text);

}  // namespace velmora
