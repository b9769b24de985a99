// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/programmodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

#include <cstring>

namespace velmora {

QStringList programLibFolders(const QString& programDir, const QString& installDir) {
    QStringList folders;
    if (!programDir.isEmpty()) {
        folders << programDir;
        folders << QDir::cleanPath(
            QDir(programDir).filePath(QStringLiteral("../") + QLatin1String(ProgramLibFolder)));
    }
    if (!installDir.isEmpty()) folders << installDir;
    return folders;
}

QStringList programLibFolders() {
    return programLibFolders(QCoreApplication::applicationDirPath(),
                             QStringLiteral(VELMORA_LIB_DIR));
}

const char* moduleStamp() {
    return "velmora " VELMORA_MODULE_BUILD;
}

ProgramModule ProgramModule::load(const QString& fileName, const char* entry,
                                  const QStringList& folders) {
    ProgramModule module;
    for (const QString& folder : folders) {
        const QFileInfo file(QDir(folder).filePath(fileName));
        if (file.isFile()) {
            module.path_ = file.canonicalFilePath();
            break;
        }
    }
    if (module.path_.isEmpty()) {
        module.problem_ = QStringLiteral("модуль %1 не найден (искали в %2)")
                              .arg(fileName, folders.join(QStringLiteral(", ")));
        return module;
    }
    // Kept open for good: never closed, so a second load finds it loaded.
    void* handle = ::dlopen(QFile::encodeName(module.path_).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        module.problem_ = QStringLiteral("модуль %1 не загружается: %2")
                              .arg(module.path_, QString::fromLocal8Bit(why ? why : ""));
        return module;
    }
    using Stamp = const char*();
    auto* stamp = reinterpret_cast<Stamp*>(::dlsym(handle, "velmora_module_stamp"));
    const char* theirs = stamp ? stamp() : nullptr;
    if (!theirs || std::strcmp(theirs, moduleStamp()) != 0) {
        module.problem_ = QStringLiteral("модуль %1 от другой сборки Velmora (%2, программа — %3)")
                              .arg(module.path_, QString::fromUtf8(theirs ? theirs : "?"),
                                   QString::fromUtf8(moduleStamp()));
        return module;
    }
    module.entry_ = ::dlsym(handle, entry);
    if (!module.entry_)
        module.problem_ = QStringLiteral("в модуле %1 нет входа %2")
                              .arg(module.path_, QString::fromLatin1(entry));
    return module;
}

}  // namespace velmora
