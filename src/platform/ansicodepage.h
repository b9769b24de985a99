#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>

namespace velmora {

// The system's single-byte ANSI code page, CP1251 (Cyrillic). Every UTF-16
// unit becomes exactly one byte; a character the code page does not hold
// becomes '?'. The table is built once from glibc's iconv.
QByteArray toAnsi(QStringView text);
// Decodes bytes of the code page; a byte it does not define becomes U+FFFD.
QString fromAnsi(const std::uint8_t* bytes, std::size_t length);

}  // namespace velmora
