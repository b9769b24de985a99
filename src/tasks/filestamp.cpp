// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/filestamp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

FileStamp fileStamp(const QByteArray& path) {
    // SQLite counts each change of the file in its header (bytes 24 to 27,
    // the file change counter of a rollback-journal database); the file's
    // identity and times tell a file put in its place.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st {};
    unsigned char counter[4] = {};
    const bool ok = ::fstat(fd, &st) == 0 && ::pread(fd, counter, sizeof counter, 24) >= 0;
    ::close(fd);
    if (!ok) return {};
    return {
        {static_cast<std::int64_t>(st.st_dev), static_cast<std::int64_t>(st.st_ino),
         static_cast<std::int64_t>(st.st_size),
         static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
         static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec,
         (std::int64_t{counter[0]} << 24) | (counter[1] << 16) | (counter[2] << 8) | counter[3]}};
}

}  // namespace velmora
