// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/tasksplace.h"

#include "fakes.h"
#include "platform/apperror.h"
#include "qtprinters.h"
#include "tasks/taskstore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

namespace velmora {
namespace {

using testing::TempDatabase;

// The statement that made the task table of a file, "" when it has none.
QString tableSql(const QString& path) {
    sqlite3* db = nullptr;
    QString sql;
    const QByteArray p = QFile::encodeName(path);
    if (sqlite3_open_v2(p.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE name = 'TBL_TASKS'", -1,
                               &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            sql = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return sql;
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The place of tasks.mdb, then its first use, on real folders: "prog" is the
// program's folder, "home" the home folder; {xdg} and {home} in the
// expectations stand for those folders.
TEST(TasksPlaceTest, ProgramFolderOrTheUsersDataFolder) {
    struct Case {
        const char* name;
        bool own;              // writable, not the install's program folder
        bool fileBeside;       // prog/tasks.mdb exists
        const char* xdg;       // XDG_DATA_HOME below the scratch folder, "" unset, or as is
        const char* expected;  // the folder, below the scratch folder
        bool userData;
    };
    const Case cases[] = {
        {"writable folder with its file", true, true, "xdg", "prog", false},
        {"writable folder without a file", true, false, "xdg", "prog", false},
        {"read-only folder, XDG_DATA_HOME set", false, true, "xdg", "xdg/velmora", true},
        {"read-only folder, XDG_DATA_HOME unset", false, false, "", "home/.local/share/velmora",
         true},
        {"read-only folder, XDG_DATA_HOME relative", false, false, "=data",
         "home/.local/share/velmora", true},
    };
    const QByteArray existing = "a file of the user's";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir scratch;
        ASSERT_TRUE(scratch.isValid());
        const QString root = scratch.path();
        const QString prog = root + QStringLiteral("/prog");
        ASSERT_TRUE(QDir().mkpath(prog));
        if (c.fileBeside) writeFile(prog + QStringLiteral("/tasks.mdb"), existing);
        QString xdg = QString::fromUtf8(c.xdg);
        if (xdg.startsWith(QLatin1Char('=')))
            xdg = xdg.mid(1);
        else if (!xdg.isEmpty())
            xdg = root + QLatin1Char('/') + xdg;

        const TasksPlace place = chooseTasksPlace(prog, c.own, xdg, root + QStringLiteral("/home"));
        EXPECT_EQ(place.folder, root + QLatin1Char('/') + QString::fromUtf8(c.expected));
        EXPECT_EQ(place.userData, c.userData);

        prepareTasksPlace(place);
        const QString file = tasksFilePath(place.folder);
        if (c.userData) {
            // A new folder, private to the user, with an empty task table of
            // the program's schema.
            EXPECT_EQ(QFileInfo(place.folder).permissions() & 0x0077, 0);
            EXPECT_EQ(tableSql(file), tableSql(TempDatabase().path()));
            ASSERT_FALSE(tableSql(file).isEmpty());
            EXPECT_EQ(QDir(place.folder).entryList(QDir::Files | QDir::Hidden),
                      QStringList{QStringLiteral("tasks.mdb")});
            // A second start keeps what the file holds.
            const QByteArray made = bytesOf(file);
            prepareTasksPlace(place);
            EXPECT_EQ(bytesOf(file), made);
        } else {
            // Beside the program the file is never made, nor anything else.
            EXPECT_EQ(QFileInfo::exists(file), c.fileBeside);
            if (c.fileBeside) {
                EXPECT_EQ(bytesOf(file), existing);
            }
            EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/xdg")));
        }
    }
}

TEST(TasksPlaceTest, AnExistingFileInTheDataFolderIsNeverReplaced) {
    QTemporaryDir scratch;
    const TasksPlace place{scratch.path() + QStringLiteral("/velmora"), true};
    ASSERT_TRUE(QDir().mkpath(place.folder));
    for (const QByteArray& bytes : {QByteArray(), QByteArray("not a database")}) {
        writeFile(tasksFilePath(place.folder), bytes);
        prepareTasksPlace(place);
        EXPECT_EQ(bytesOf(tasksFilePath(place.folder)), bytes);
    }
}

TEST(TasksPlaceTest, ADataFolderThatCannotBeMadeIsNamedInTheError) {
    QTemporaryDir scratch;
    const QString blocker = scratch.path() + QStringLiteral("/a-file");
    writeFile(blocker, "x");
    for (const QString& xdg : {blocker, blocker + QStringLiteral("/data")}) {
        SCOPED_TRACE(xdg.toStdString());
        const TasksPlace place = chooseTasksPlace(scratch.path(), false, xdg, scratch.path());
        std::optional<AppError> error;
        try {
            prepareTasksPlace(place);
        } catch (const AppError& e) {
            error = e;
        }
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->number(), errnum::PathFileAccess);
        EXPECT_TRUE(error->description().contains(place.folder))
            << error->description().toStdString();
    }
}

// The process's own facts: a writable folder is the user's own; one this
// user cannot write (here: one that does not exist, which even root cannot
// write) and the install's own program folder, even when writable (as for
// root), send the file to the data folder named by the environment.
TEST(TasksPlaceTest, TheProcessReadsItsFolderAndEnvironment) {
    QTemporaryDir scratch;
    const QString elsewhere = scratch.path() + QStringLiteral("/usr/bin");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.path()));
    const TasksPlace own = tasksPlace(scratch.path(), elsewhere);
    const TasksPlace missing = tasksPlace(scratch.path() + QStringLiteral("/no/bin"), elsewhere);
    const TasksPlace system =
        tasksPlace(elsewhere, scratch.path() + QStringLiteral("/usr/../usr/bin"));
    // Merged /usr: the install's folder reached through a link (/bin for
    // /usr/bin) is the install's all the same.
    const QString linked = scratch.path() + QStringLiteral("/bin");
    ASSERT_TRUE(QFile::link(elsewhere, linked));
    const TasksPlace throughLink = tasksPlace(linked, elsewhere);
    const TasksPlace toLink = tasksPlace(elsewhere, linked);
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
    EXPECT_EQ(own.folder, scratch.path());
    EXPECT_FALSE(own.userData);
    for (const TasksPlace& away : {missing, system, throughLink, toLink}) {
        EXPECT_EQ(away.folder, scratch.path() + QStringLiteral("/velmora"));
        EXPECT_TRUE(away.userData);
    }
}

// The new file goes into place by a second name: a file another start made
// there meanwhile is kept and used, not a failure.
TEST(TasksPlaceTest, TheNewFileTakesItsPlaceUnlessAnotherIsThere) {
    QTemporaryDir scratch;
    const QString made = scratch.path() + QStringLiteral("/made");
    writeFile(made, "ours");
    const QString theirs = scratch.path() + QStringLiteral("/theirs.mdb");
    writeFile(theirs, "theirs");
    EXPECT_EQ(linkIntoPlace(made, theirs), 0);
    EXPECT_EQ(bytesOf(theirs), QByteArray("theirs"));
    const QString fresh = scratch.path() + QStringLiteral("/tasks.mdb");
    EXPECT_EQ(linkIntoPlace(made, fresh), 0);
    EXPECT_EQ(bytesOf(fresh), QByteArray("ours"));
    EXPECT_EQ(linkIntoPlace(made, scratch.path() + QStringLiteral("/no/tasks.mdb")), ENOENT);
}

// Sets an environment variable (or unsets it, for a null value) for as long
// as the guard lives.
class EnvGuard {
  public:
    EnvGuard(const char* name, const char* value) : name_(name), saved_(qgetenv(name)) {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~EnvGuard() {
        if (saved_.isNull())
            qunsetenv(name_);
        else
            qputenv(name_, saved_);
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

  private:
    const char* name_;
    QByteArray saved_;
};

// Without HOME, or with an empty one (env -i, cron), the data folder is in
// the home the password database names, never below "/".
TEST(TasksPlaceTest, TheHomeComesFromThePasswordDatabaseWhenHomeIsUnsetOrEmpty) {
    QTemporaryDir scratch;
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    const QString databaseHome = QFile::decodeName(user->pw_dir);
    ASSERT_FALSE(databaseHome.isEmpty());
    const QByteArray setHome = QFile::encodeName(scratch.path() + QStringLiteral("/home"));
    const struct {
        const char* what;
        const char* home;
        const char* xdg;
        QString expected;
    } cases[] = {
        {"HOME set", setHome.constData(), nullptr, scratch.path() + "/home/.local/share/velmora"},
        {"HOME unset", nullptr, nullptr, databaseHome + "/.local/share/velmora"},
        {"HOME empty", "", nullptr, databaseHome + "/.local/share/velmora"},
        {"HOME unset, XDG_DATA_HOME relative", nullptr, "data",
         databaseHome + "/.local/share/velmora"},
    };
    const QString away = scratch.path() + QStringLiteral("/no/bin");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const EnvGuard home("HOME", c.home);
        const EnvGuard xdg("XDG_DATA_HOME", c.xdg);
        const TasksPlace place = tasksPlace(away, away);
        EXPECT_EQ(place.folder, QDir::cleanPath(c.expected));
        EXPECT_TRUE(place.userData);
    }
}

}  // namespace
}  // namespace velmora
