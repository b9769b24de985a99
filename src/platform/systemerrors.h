// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QFileDevice;

namespace velmora {

// What a system error number (errno) means, in Russian, for the messages of
// a Russian interface whatever the machine's language: «нет такого файла
// или папки». A number without a text of ours gives the C library's own
// words with the number («ошибка 133: …»).
QString systemErrorText(int err);

// Why a file could not be opened or read (writing: written) at path, in
// Russian: a folder in its place, no such file, no access, no room, or
// else Qt's own words for it. For the messages that name the file.
QString fileErrorText(const QString& path, const QFileDevice& file, bool writing = false);

}  // namespace velmora
