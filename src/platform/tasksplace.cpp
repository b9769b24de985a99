// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/tasksplace.h"

#include "platform/apperror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <vector>

namespace velmora {

TasksPlace chooseTasksPlace(const QString& programFolder, bool ownFolder,
                            const QString& xdgDataHome, const QString& home) {
    if (ownFolder) return {QDir::cleanPath(programFolder), false};
    const QString dataHome =
        QDir::isAbsolutePath(xdgDataHome) ? xdgDataHome : home + QStringLiteral("/.local/share");
    return {QDir::cleanPath(dataHome + QStringLiteral("/velmora")), true};
}

QString homeFolder() {
    const QByteArray home = qgetenv("HOME");
    if (!home.isEmpty()) return QFile::decodeName(home);
    // Without HOME (env -i, some cron and service starts) the home is the
    // one the password database gives this user, not "/".
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (found && found->pw_dir && *found->pw_dir) return QFile::decodeName(found->pw_dir);
    return {};
}

TasksPlace tasksPlace(const QString& programFolder, const QString& systemFolder) {
    // Compared as real paths: /bin is /usr/bin on a merged-/usr system.
    const QString real = QFileInfo(programFolder).canonicalFilePath();
    const bool system = !real.isEmpty() && real == QFileInfo(systemFolder).canonicalFilePath();
    const bool own =
        !system && ::access(QFile::encodeName(programFolder).constData(), W_OK | X_OK) == 0;
    return chooseTasksPlace(programFolder, own, qEnvironmentVariable("XDG_DATA_HOME"),
                            homeFolder());
}

void makeTasksFolder(const TasksPlace& place) {
    if (!place.userData) return;
    const QByteArray path = QFile::encodeName(place.folder);
    const auto fail = [&place](int error) {
        throw AppError(errnum::PathFileAccess,
                       QStringLiteral("Не удалось создать папку задач %1 (%2)")
                           .arg(place.folder, qt_error_string(error)));
    };
    // Each missing folder on the way in turn; the last one is private to the
    // user, as XDG asks of the data folders it makes.
    qsizetype slash = 0;
    do {
        slash = path.indexOf('/', slash + 1);
        const QByteArray part = slash < 0 ? path : path.left(slash);
        if (::mkdir(part.constData(), slash < 0 ? 0700 : 0755) != 0 && errno != EEXIST) fail(errno);
    } while (slash >= 0);
    if (!QFileInfo(place.folder).isDir()) fail(ENOTDIR);
}

int linkIntoPlace(const QString& made, const QString& path) {
    // A hard link never replaces a file that appeared meanwhile.
    if (::link(QFile::encodeName(made).constData(), QFile::encodeName(path).constData()) == 0)
        return 0;
    return errno == EEXIST ? 0 : errno;
}

}  // namespace velmora
