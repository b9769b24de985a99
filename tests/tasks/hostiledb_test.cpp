// SPDX-License-Identifier: GPL-3.0-or-later
// Task databases made hostile on purpose, each by a few lines of script
// here, and what the collection's operations do with each: the error box
// shown (number and description), the tasks kept, the file left as it was by
// a failed operation, and the program going on (a following operation that
// succeeds once the fault is gone). The files that clstasks_test already
// covers (no file, random bytes, an Access file, no task table, a missing
// column, text and out-of-range values, an ID above 32767, 32768 rows, a
// read-only file, a lock held for good) are not repeated here.
#include "tasks/clstasks.h"

#include "childprocess.h"
#include "fakes.h"
#include "qtprinters.h"
#include "tasks/clstask.h"
#include "tasks/sqlitedb.h"
#include "tasks/taskstore.h"
#include "tasks/weekdaynames.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <functional>
#include <iostream>

namespace velmora {
namespace {

using testing::fileBytes;
using testing::insertRow;
using testing::LockHolder;
using testing::ManualClock;
using testing::ScriptedMessageBoxes;
using testing::TempDatabase;
using testing::writeFileBytes;

// A small file system of its own that fills up: a tmpfs mounted on a folder
// (root only). Left mounted only for the life of the object.
class SmallDisk {
  public:
    explicit SmallDisk(const QString& dir) : dir_(dir) {
        QDir().mkpath(dir_);
        mounted_ =
            ::mount("tmpfs", QFile::encodeName(dir_).constData(), "tmpfs", 0, "size=512k") == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(QFile::encodeName(dir_).constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    // Writes a filler file until the disk is full.
    void fill() const {
        QFile f(dir_ + QStringLiteral("/filler"));
        if (!f.open(QIODevice::WriteOnly)) return;
        const QByteArray block(4096, 'x');
        while (f.write(block) == block.size() && f.flush()) {
        }
        // The last partial block: one byte at a time.
        while (f.write("x", 1) == 1 && f.flush()) {
        }
    }
    void makeRoom() const { QFile::remove(dir_ + QStringLiteral("/filler")); }

  private:
    QString dir_;
    bool mounted_ = false;
};

// One hostile file and what is done with it.
struct Case {
    const char* name;
    // Spoils the database at path (a good one with the tasks 9 "nine", 5
    // "five" and 1 "one" already loaded); an empty text means done, any
    // other is the reason the case cannot run here.
    std::function<QString(const QString& path)> spoil;
    // The operations, run in order on the loaded collection: "load", "add",
    // "save" (task 0 with a new message), "remove" (task 0).
    std::vector<const char*> ops;
    // The count and the boxes after each operation; FILE stands for the
    // database's full path.
    const char* outcome;
    bool fileUnchanged;
    // Takes the fault away again, so that the last load shows the program
    // going on; nothing when the fault stays.
    std::function<void(const QString& path)> heal;
    // The count and the boxes of that last load.
    const char* afterHeal;
};

class HostileDatabase : public ::testing::Test {
  protected:
    HostileDatabase() { fillWeekdayNames(); }

    static QString boxesText(ScriptedMessageBoxes& boxes) {
        QString out;
        for (const auto& b : boxes.shown) {
            if (!out.isEmpty()) out += QStringLiteral(", ");
            out += QString(b.text).replace(QStringLiteral("\r\n"), QStringLiteral(" | "));
            if (b.title != QStringLiteral("Error") || b.icon != MsgIcon::Critical)
                out += QStringLiteral(" (not an error box)");
        }
        boxes.shown.clear();
        return out;
    }

    // Runs one case in the folder dir, which holds a good database.
    void run(const Case& c, const QString& dir) {
        SCOPED_TRACE(c.name);
        const QString path = dir + QStringLiteral("/tasks.mdb");
        ScriptedMessageBoxes boxes;
        clsTasks tasks(dir, clock, boxes);
        tasks.Load();
        ASSERT_EQ(tasks.Count(), 3);
        ASSERT_EQ(boxesText(boxes), "");

        const QString why = c.spoil(path);
        if (!why.isEmpty()) {
            std::cout << "[  SKIPPED ] " << c.name << ": " << why.toStdString() << std::endl;
            return;
        }
        const QByteArray before = fileBytes(path);
        QString outcome;
        for (const char* op : c.ops) {
            const QString name = QString::fromLatin1(op);
            if (name == "load") {
                tasks.Load();
            } else if (name == "add") {
                tasks.addNewTask();
            } else if (name == "save") {
                tasks.task(0)->TEXT_(QStringLiteral("changed"));
                tasks.task(0)->Save();
            } else if (name == "remove") {
                tasks.removeTask(0);
            }
            outcome += name + QStringLiteral(": ") + QString::number(tasks.Count()) +
                       QStringLiteral(" [") + boxesText(boxes) + QStringLiteral("]\n");
        }
        EXPECT_EQ(outcome, QString::fromUtf8(c.outcome).replace(QStringLiteral("FILE"), path));
        if (c.fileUnchanged) {
            EXPECT_TRUE(fileBytes(path) == before) << "the file was changed";
        }

        if (!c.heal) return;
        c.heal(path);
        tasks.Load();
        EXPECT_EQ(QString::number(tasks.Count()) + QStringLiteral(" [") + boxesText(boxes) +
                      QStringLiteral("]"),
                  c.afterHeal);
    }

    ManualClock clock;
    std::unique_ptr<LockHolder> lock;
};

TEST_F(HostileDatabase, EachFileHasItsOutcome) {
    TempDatabase db;
    const QByteArray good = [&] {
        db.exec(insertRow("9, 3, '', '08:00', 0, 5, 0, 'nine', ''") +
                insertRow("5, 3, '', '08:00', 0, 5, 0, 'five', ''") +
                insertRow("1, 3, '', '08:00', 0, 5, 0, 'one', ''"));
        return fileBytes(db.path());
    }();
    auto restore = [good](const QString& path) { writeFileBytes(path, good); };
    auto sql = [](const QString& path, const QString& statements) {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READWRITE,
                                  nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(h, statements.toUtf8().constData(), nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(h);
        sqlite3_close(h);
    };
    auto nullIn = [&](const char* column) {
        return [&sql, column](const QString& path) {
            sql(path, QStringLiteral("UPDATE TBL_TASKS SET %1 = NULL WHERE ID = 5;")
                          .arg(QLatin1String(column)));
            return QString();
        };
    };
    const char* missing = "94 | Недопустимое использование пустого значения";
    const QString nullOutcome = QStringLiteral("load: 2 [%1]\n").arg(QString::fromUtf8(missing));
    const QByteArray nullOutcomeUtf8 = nullOutcome.toUtf8();
    const QString tenMb(10 * 1024 * 1024, QLatin1Char('m'));

    const std::vector<Case> cases = {
        {"an empty file",
         [](const QString& path) { return writeFileBytes(path, {}) ? QString() : "cannot write"; },
         {"add", "save", "remove", "load"},
         "add: 3 [1 | Не удалось добавить задачу в файл задач FILE (в файле нет таблицы или "
         "столбца, нужных Velmora: no such table: TBL_TASKS)]\n"
         "save: 3 [1 | Не удалось сохранить задачу в файле задач FILE (в файле нет таблицы или "
         "столбца, нужных Velmora: no such table: "
         "TBL_TASKS)]\n"
         "remove: 3 [1 | Не удалось удалить задачу из файла задач FILE (в файле нет таблицы или "
         "столбца, нужных Velmora: no such table: "
         "TBL_TASKS)]\n"
         "load: 0 [1 | Не удалось прочитать файл задач FILE (в файле нет таблицы или столбца, "
         "нужных Velmora: no such table: TBL_TASKS)]\n",
         true,
         restore,
         "3 []"},
        {"the file deleted while the program runs",
         [](const QString& path) { return QFile::remove(path) ? QString() : "cannot remove"; },
         {"add", "save", "remove", "load"},
         "add: 3 [14 | Не удалось открыть файл задач FILE (файл не открывается: unable to open "
         "database file)]\n"
         "save: 3 [14 | Не удалось открыть файл задач FILE (файл не открывается: unable to open "
         "database file)]\n"
         "remove: 3 [14 | Не удалось открыть файл задач FILE (файл не открывается: unable to open "
         "database file)]\n"
         "load: 0 [14 | Не удалось открыть файл задач FILE (файл не открывается: unable to open "
         "database file)]\n",
         true,
         restore,
         "3 []"},
        {"NULL in TYPE_", nullIn("TYPE_"), {"load"}, nullOutcomeUtf8.constData(), true, {}, ""},
        {"NULL in CYCL_", nullIn("CYCL_"), {"load"}, nullOutcomeUtf8.constData(), true, {}, ""},
        {"NULL in FREQ_", nullIn("FREQ_"), {"load"}, nullOutcomeUtf8.constData(), true, {}, ""},
        {"NULL in WDAY_", nullIn("WDAY_"), {"load"}, nullOutcomeUtf8.constData(), true, {}, ""},
        {"NULL in DELT_",
         [&](const QString& path) {
             sql(path,
                 "DROP TABLE TBL_TASKS; CREATE TABLE TBL_TASKS (ID, TYPE_, DATE_, TIME_, CYCL_, "
                 "FREQ_, WDAY_, TEXT_, RUNA_, DELT_);" +
                     insertRow("9, 3, '', '08:00', 0, 5, 0, 'nine', ''") +
                     "UPDATE TBL_TASKS SET DELT_ = NULL;");
             return QString();
         },
         // A row whose deleted mark is no value is not an undeleted row.
         {"load"},
         "load: 0 []\n",
         true,
         {},
         ""},
        {"a 10 MB message text",
         [&](const QString& path) {
             sql(path,
                 QStringLiteral("UPDATE TBL_TASKS SET TEXT_ = '%1' WHERE ID = 9;").arg(tenMb));
             return QString();
         },
         {"load", "save", "load"},
         "load: 3 []\nsave: 3 []\nload: 3 []\n",
         false,
         {},
         ""},
        {"invalid UTF-8 in RUNA_, saved back",
         [&](const QString& path) {
             sql(path,
                 "UPDATE TBL_TASKS SET RUNA_ = CAST(X'2F62696EFF2F7800' AS TEXT) WHERE ID = 9;");
             return QString();
         },
         {"load", "save", "load"},
         "load: 3 []\nsave: 3 []\nload: 3 []\n",
         false,
         {},
         ""},
        {"a file locked by another writer for 10 s",
         [&](const QString& path) {
             lock = std::make_unique<LockHolder>(path, 10000);
             return lock->locked() ? QString() : QStringLiteral("no lock");
         },
         // Each operation waits 3 s for the lock, then reports it; the lock
         // ends during the fourth wait.
         {"add", "save", "remove", "load"},
         "add: 3 [5 | Не удалось добавить задачу в файл задач FILE (файл занят другой программой: "
         "database is locked)]\n"
         "save: 3 [5 | Не удалось сохранить задачу в файле задач FILE (файл занят другой "
         "программой: database is locked)]\n"
         "remove: 3 [5 | Не удалось удалить задачу из файла задач FILE (файл занят другой "
         "программой: database is locked)]\n"
         "load: 3 []\n",
         true,
         [&](const QString&) { lock.reset(); },
         "3 []"},
    };
    for (const Case& c : cases) {
        restore(db.path());
        run(c, db.directory());
    }
    // The 10 MB text came back whole, and the saved task is the newest.
    restore(db.path());
    sql(db.path(), QStringLiteral("UPDATE TBL_TASKS SET TEXT_ = '%1' WHERE ID = 1;").arg(tenMb));
    ScriptedMessageBoxes boxes;
    clsTasks tasks(db.directory(), clock, boxes);
    tasks.Load();
    ASSERT_EQ(tasks.Count(), 3);
    EXPECT_EQ(tasks.task(2)->TEXT_().size(), tenMb.size());

    // The disk fills up while a task is saved: the save reports it and the
    // file stays as it was; with room again the same save succeeds.
    TempDatabase scratch;
    SmallDisk disk(scratch.directory() + QStringLiteral("/small"));
    const QString smallDir = scratch.directory() + QStringLiteral("/small");
    const Case full{"the disk full during a save",
                    [&](const QString& path) -> QString {
                        if (!disk.mounted())
                            return QStringLiteral("mounting a tmpfs is not permitted (not root)");
                        (void)path;
                        disk.fill();
                        return QString();
                    },
                    {"save", "add", "load"},
                    "save: 3 [13 | Не удалось сохранить задачу в файле задач FILE (на диске нет "
                    "места: database or disk is full)]\n"
                    "add: 3 [13 | Не удалось добавить задачу в файл задач FILE (на диске нет "
                    "места: database or disk is full)]\n"
                    "load: 3 []\n",
                    true,
                    [&](const QString&) { disk.makeRoom(); },
                    "3 []"};
    if (disk.mounted()) {
        ASSERT_TRUE(writeFileBytes(smallDir + QStringLiteral("/tasks.mdb"), good));
    }
    run(full, smallDir);
    if (disk.mounted()) {
        ScriptedMessageBoxes b;
        clsTasks again(smallDir, clock, b);
        again.Load();
        again.task(0)->TEXT_(QStringLiteral("after"));
        again.task(0)->Save();
        EXPECT_TRUE(b.shown.empty());
        again.Load();
        EXPECT_EQ(again.task(0)->TEXT_(), "after");
    }
}

// A task folder deeper than SQLite's file layer takes: the error says the
// path is too long, not only SQLite's «файл не открывается: unable to open database file».
TEST(LongPath, ATaskFolderTooDeepForSQLiteIsSaidToBe) {
    TempDatabase db;
    QString folder = db.directory();
    while (QFile::encodeName(folder).size() < 600) folder += QStringLiteral("/папка-задач");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(db.path(), folder + QStringLiteral("/tasks.mdb")));
    ManualClock clock;
    const TaskStore store(folder, clock);
    try {
        store.open();
        FAIL() << "opened";
    } catch (const AppError& e) {
        EXPECT_TRUE(
            e.description().contains(QStringLiteral("длиннее 511, которые допускает SQLite")))
            << e.description().toStdString();
    }
}

}  // namespace
}  // namespace velmora
