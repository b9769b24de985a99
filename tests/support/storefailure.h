// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace velmora::testing {

// The description the task store gives a failure of SQLite during one of its
// operations on the file at path: what failed in Russian, the file, then
// SQLite's own message in parentheses. op: "open", "load", "add", "save" or
// "remove". Written out here as the user reads it, not taken from the store.
inline QString storeFailure(const char* op, const QString& path, const char* sqliteMessage) {
    const QString o = QString::fromLatin1(op);
    QString what;
    if (o == u"open") what = QStringLiteral("Не удалось открыть файл задач ");
    if (o == u"load") what = QStringLiteral("Не удалось прочитать файл задач ");
    if (o == u"add") what = QStringLiteral("Не удалось добавить задачу в файл задач ");
    if (o == u"save") what = QStringLiteral("Не удалось сохранить задачу в файле задач ");
    if (o == u"remove") what = QStringLiteral("Не удалось удалить задачу из файла задач ");
    return what + path + QStringLiteral(" (") + QString::fromUtf8(sqliteMessage) + QLatin1Char(')');
}

}  // namespace velmora::testing
