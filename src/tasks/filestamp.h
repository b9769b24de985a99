// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <cstdint>

namespace velmora {

// What tells that a database file changed since it was read: its device,
// inode, size, change times and SQLite's file change counter (another
// program's write, a restored backup). All zero when the file cannot be read.
struct FileStamp {
    std::int64_t values[6] = {};
    bool operator==(const FileStamp&) const = default;
};

// Reads 4 bytes of the file and its status; allocates nothing.
FileStamp fileStamp(const QByteArray& path);

}  // namespace velmora
