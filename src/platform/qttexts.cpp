// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qttexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace velmora {

QLocale qtTextsLocale(const QLocale& system) {
    // Only the C locale is replaced; a system language without a Qt translation is kept and makes
    // the load fail.
    if (system.language() == QLocale::C) return QLocale(QLocale::Russian, QLocale::Russia);
    return system;
}

bool installQtTexts(QCoreApplication& app, QTranslator& translator, const QLocale& system) {
    if (!translator.load(qtTextsLocale(system), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    // The application keeps just the pointer, so the translator must outlive its use there.
    return app.installTranslator(&translator);
}

}  // namespace velmora
