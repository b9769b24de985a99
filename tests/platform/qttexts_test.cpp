// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qttexts.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace velmora {
namespace {

// The C locale means that none is set and becomes Russian. Any other locale in the table keeps its
// own language, whatever the country.
TEST(QtTextsTest, TheSystemsLocaleAndRussianWhenNoneIsSet) {
    const struct {
        const char* system;
        QLocale::Language expected;
    } cases[] = {
        {"C", QLocale::Russian},    {"ru_RU", QLocale::Russian}, {"ru_UA", QLocale::Russian},
        {"de_DE", QLocale::German}, {"en_GB", QLocale::English},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        EXPECT_EQ(qtTextsLocale(QLocale(QString::fromLatin1(c.system))).language(), c.expected);
    }
}

// Qt's own Russian texts, as Debian ships them (qt6-translations-l10n), reach
// the application; a locale Qt has no translation for leaves them English.
TEST(QtTextsTest, QtsOwnTextsAreTranslatedWhereQtHasThem) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFileInfo::exists(folder + QStringLiteral("/qtbase_ru.qm")))
        GTEST_SKIP() << "no qtbase_ru.qm in " << folder.toStdString();
    int argc = 1;
    char name[] = "qttexts_test";
    char* argv[] = {name, nullptr};
    // Created in the test because translators are installed in an application object.
    QCoreApplication app(argc, argv);
    // Looks the text up anew at each call, so it shows the translators installed at that moment.
    const auto undo = [] { return QCoreApplication::translate("QLineEdit", "&Undo"); };
    {
        QTranslator none;
        EXPECT_FALSE(installQtTexts(app, none, QLocale(QLocale::Greek, QLocale::Greece)));
        EXPECT_EQ(undo(), QStringLiteral("&Undo"));
    }
    QTranslator russian;
    // The C locale leads to Russian, as in the table above. Without the translation the checks
    // below would mean nothing, so a failure ends the test.
    ASSERT_TRUE(installQtTexts(app, russian, QLocale::c()));
    EXPECT_NE(undo(), QStringLiteral("&Undo"));
    // The capital and the small Cyrillic O; accepting either avoids tying the test to Qt's exact
    // wording.
    EXPECT_TRUE(undo().contains(QChar(0x041E)) || undo().contains(QChar(0x043E)))
        << undo().toStdString();
}

}  // namespace
}  // namespace velmora
