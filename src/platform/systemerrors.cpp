// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/systemerrors.h"

#include <QFileDevice>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace velmora {

// Puts failures of system calls and of Qt file objects into short Russian phrases. Error numbers
// go through one switch, and the file check hands its own findings to the same switch as errno
// values, so both give the same wording. The file check looks at the path as it is now, so its
// answer fits only when asked soon after the failure, while the file object still holds its error.
QString systemErrorText(int err) {
    switch (err) {
        case EPERM:
            return QStringLiteral("операция не разрешена");
        case ENOENT:
            return QStringLiteral("нет такого файла или папки");
        case EIO:
            return QStringLiteral("ошибка ввода-вывода");
        case E2BIG:
            return QStringLiteral("слишком длинный список аргументов");
        case ENOEXEC:
            return QStringLiteral("файл не является программой, которую можно запустить");
        case EAGAIN:
            return QStringLiteral("ресурс временно недоступен");
        case ENOMEM:
            return QStringLiteral("недостаточно памяти");
        case EACCES:
            return QStringLiteral("нет доступа");
        case EBUSY:
            return QStringLiteral("устройство или ресурс заняты");
        case EEXIST:
            return QStringLiteral("файл уже есть");
        case ENOTDIR:
            return QStringLiteral("часть пути не является папкой");
        case EISDIR:
            return QStringLiteral("это папка, а не файл");
        case EINVAL:
            return QStringLiteral("недопустимый аргумент");
        case ENFILE:
        case EMFILE:
            return QStringLiteral("открыто слишком много файлов");
        case ETXTBSY:
            return QStringLiteral("файл программы занят: в него пишут");
        case EFBIG:
            return QStringLiteral("файл слишком велик");
        case ENOSPC:
            return QStringLiteral("на диске нет места");
        case EROFS:
            return QStringLiteral("файловая система только для чтения");
        case ELOOP:
            return QStringLiteral("слишком много символических ссылок в пути");
        case ENAMETOOLONG:
            return QStringLiteral("слишком длинное имя файла");
        case EDQUOT:
            return QStringLiteral("исчерпана дисковая квота");
        case ELIBBAD:
            return QStringLiteral("повреждена разделяемая библиотека");
        default:
            // The C library's words go in last, so a percent sign in them is not taken for a
            // placeholder.
            return QStringLiteral("ошибка %1: %2")
                .arg(err)
                .arg(QString::fromLocal8Bit(std::strerror(err)));
    }
}

QString fileErrorText(const QString& path, const QFileDevice& file, bool writing) {
    const QFileInfo info(path);
    if (info.isDir()) return systemErrorText(EISDIR);
    // Asked before readability, since a missing file is not readable either and would be reported
    // as no access.
    if (!writing && !info.exists()) return systemErrorText(ENOENT);
    if (!writing && !info.isReadable()) return systemErrorText(EACCES);
    if (writing && info.exists() && !info.isWritable()) return systemErrorText(EACCES);
    // A missing file is no obstacle to writing, but a missing folder is: for /a/b/c.txt without
    // /a/b the answer is ENOENT.
    if (writing && !info.exists() && !QFileInfo(info.absolutePath()).isDir())
        return systemErrorText(ENOENT);
    // Reached when the path itself shows no cause, for example a new file in an existing folder
    // that refuses it.
    switch (file.error()) {
        case QFileDevice::PermissionsError:
            return systemErrorText(EACCES);
        // Qt uses this error for several shortages, so its own text stays in brackets.
        case QFileDevice::ResourceError:
            return QStringLiteral("не хватает места или другого ресурса (%1)")
                .arg(file.errorString());
        default:
            return file.errorString();
    }
}

}  // namespace velmora
