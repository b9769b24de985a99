// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/programmodule.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace velmora {
namespace {

// Checks where a program's own shared library is looked for and what loading it gives. The first
// test fixes the folder order that programLibFolders builds; the second passes ordered folder
// lists to ProgramModule::load and compares the number its entry returns, or a part of the
// problem's text. The helper names the build's folder for one kind of test module under
// TEST_MODULES_DIR.
QString modules(const char* kind) {
    return QStringLiteral(TEST_MODULES_DIR "/") + QLatin1String(kind);
}

TEST(ProgramLibFolders, BesideTheProgramThenThePackagesFolderThenTheInstalls) {
    EXPECT_EQ(programLibFolders(QStringLiteral("/opt/v/bin"), QStringLiteral("/usr/lib/velmora")),
              (QStringList{QStringLiteral("/opt/v/bin"), QStringLiteral("/opt/v/lib/velmora"),
                           QStringLiteral("/usr/lib/velmora")}));
    // An empty program folder adds neither of the two entries derived from it, so the install's
    // folder is left alone in the list.
    EXPECT_EQ(programLibFolders(QString(), QStringLiteral("/usr/lib/velmora")),
              QStringList{QStringLiteral("/usr/lib/velmora")});
}

// Which module answers for a list of folders, or why none does.
struct LoadCase {
    const char* name;
    QStringList folders;
    int answer;           // the entry's answer, 0 when none is loaded
    const char* problem;  // a part of the problem's text
};

TEST(ProgramModule, TheFirstFolderHoldingItAnswersOrTheProblemIsNamed) {
    const QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    const QTemporaryDir textDir;
    {
        // The inner braces end f before the load: its destructor closes the file, so the buffered
        // text is written out when the loader reads it.
        QFile f(textDir.filePath(QStringLiteral("velmora-test.so")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a library\n");
    }
    // A folder without the file is passed over, and so is an empty name, but a file that is found
    // and refused ends the search: with "other" before "first" the answer is 0, not the 1 that
    // "first" would give.
    const LoadCase cases[] = {
        {"first folder", {modules("first"), modules("second")}, 1, ""},
        {"order kept", {modules("second"), modules("first")}, 2, ""},
        {"folders without it skipped", {empty.path(), QString(), modules("second")}, 2, ""},
        {"found nowhere", {empty.path()}, 0, "velmora-test.so не найден"},
        {"no folders", {}, 0, "не найден"},
        {"another build's", {modules("other"), modules("first")}, 0, "другой сборки"},
        {"without its entry", {modules("noentry")}, 0, "нет входа velmora_test_entry"},
        {"not a library", {textDir.path()}, 0, "не загружается"},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramModule m =
            ProgramModule::load(QStringLiteral("velmora-test.so"), "velmora_test_entry", c.folders);
        EXPECT_EQ(m.loaded(), c.answer != 0) << m.problem().toStdString();
        if (c.answer != 0) {
            EXPECT_EQ(m.entryAs<int()>()(), c.answer);
            EXPECT_TRUE(m.problem().isEmpty());
        } else {
            EXPECT_TRUE(m.problem().contains(QString::fromUtf8(c.problem)))
                << m.problem().toStdString();
        }
    }
    // Where it was not found, the folders looked in are named.
    const ProgramModule none = ProgramModule::load(QStringLiteral("velmora-test.so"),
                                                   "velmora_test_entry", {empty.path()});
    EXPECT_TRUE(none.problem().contains(empty.path())) << none.problem().toStdString();
}

}  // namespace
}  // namespace velmora
