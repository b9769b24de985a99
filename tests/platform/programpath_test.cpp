// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/programpath.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace velmora {
namespace {

// PATH for the test's lifetime.
class PathIs {
  public:
    explicit PathIs(const std::string& value) {
        if (const char* old = std::getenv("PATH")) old_ = old;
        ::setenv("PATH", value.c_str(), 1);
    }
    ~PathIs() { ::setenv("PATH", old_.c_str(), 1); }
    PathIs(const PathIs&) = delete;
    PathIs& operator=(const PathIs&) = delete;

  private:
    std::string old_;
};

std::string makeFile(const QString& dir, const char* name, bool executable) {
    const QString path = dir + QLatin1Char('/') + QLatin1String(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    f.setPermissions(executable ? QFile::ReadOwner | QFile::ExeOwner : QFile::ReadOwner);
    return QFile::encodeName(path).toStdString();
}

// The program the task starts is the first executable of its name on PATH;
// a file that cannot be executed is passed over, and said when it is all
// there is.
TEST(ProgramPath, TheFirstExecutableOnPathAndTheRightError) {
    QTemporaryDir first;
    QTemporaryDir second;
    const std::string a = QFile::encodeName(first.path()).toStdString();
    const std::string b = QFile::encodeName(second.path()).toStdString();
    makeFile(first.path(), "tool", false);
    const std::string found = makeFile(second.path(), "tool", true);
    makeFile(first.path(), "locked", false);
    ASSERT_TRUE(QDir(first.path()).mkdir(QStringLiteral("folder")));
    const PathIs path(a + ":" + b);
    int err = 0;
    EXPECT_EQ(programPath("tool", err), found);
    EXPECT_EQ(err, 0);
    err = 0;
    EXPECT_TRUE(programPath("locked", err).empty());
    EXPECT_EQ(err, EACCES);
    err = 0;
    EXPECT_TRUE(programPath("folder", err).empty()) << "a folder is no program";
    EXPECT_EQ(err, EACCES) << "as a shell says it: there, but not to be run";
    err = 0;
    EXPECT_TRUE(programPath("missing", err).empty());
    EXPECT_EQ(err, ENOENT);
    // A name with a slash is the file itself, not looked up.
    err = 0;
    EXPECT_EQ(programPath("./tool", err), "./tool");
}

}  // namespace
}  // namespace velmora
