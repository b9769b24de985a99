// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/programpath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace velmora {

namespace {

bool isExecutableFile(const std::string& path) {
    // stat follows symbolic links, so a link to a program counts; a folder is refused even where
    // X_OK holds for it.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string programPath(const std::string& name, int& err) {
    err = 0;
    // Returned unchecked with err 0: a missing file shows only when the caller executes it.
    if (name.find('/') != std::string::npos) return name;
    const char* env = std::getenv("PATH");
    const std::string path = env ? env : "/bin:/usr/bin";
    bool sawOther = false;
    std::size_t begin = 0;
    // The <= admits the empty entry after a trailing colon: for "/bin:" begin reaches 5, the size,
    // and the current folder is searched last.
    while (begin <= path.size()) {
        std::size_t end = path.find(':', begin);
        if (end == std::string::npos) end = path.size();
        const std::string dir = end == begin ? std::string(".") : path.substr(begin, end - begin);
        const std::string candidate = dir + "/" + name;
        if (isExecutableFile(candidate)) return candidate;
        struct stat st {};
        // Only remembered, since a later folder may still hold an executable one.
        if (::stat(candidate.c_str(), &st) == 0) sawOther = true;
        begin = end + 1;
    }
    err = sawOther ? EACCES : ENOENT;
    return {};
}

}  // namespace velmora
