// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>

class QCoreApplication;
class QTranslator;

namespace velmora {

// Qt's own texts (a text box's context menu, standard buttons) in the
// language of the rest of the interface where Qt ships a translation.

// The locale whose translation is loaded: the system's, and Russian, the
// interface's own language, when none is set (C or POSIX).
QLocale qtTextsLocale(const QLocale& system);

// Loads Qt's translation "qtbase" for qtTextsLocale(system) from Qt's
// translations folder (QLibraryInfo::TranslationsPath) into translator and
// installs it in the application. False when there is none for the locale:
// Qt's texts then stay English.
bool installQtTexts(QCoreApplication& app, QTranslator& translator,
                    const QLocale& system = QLocale::system());

}  // namespace velmora
