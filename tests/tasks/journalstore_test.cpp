// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/journalstore.h"

#include "childprocess.h"
#include "fakes.h"
#include "qtprinters.h"
#include "tasks/journal.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>

#include <ostream>

namespace velmora {
namespace {

using testing::fileBytes;
using testing::insertRow;
using testing::LockHolder;
using testing::ScriptedMessageBoxes;
using testing::TempDatabase;

// Checks the journal at two levels over a temporary database file. The fixture's tests call
// JournalStore directly and look at what write leaves in TBL_JOURNAL and what last gives back. The
// later tests put a Journal with scripted message boxes on top of a store and watch how it behaves
// while the file is locked or read-only. A LockHolder's scope is the outage: writes inside its
// block fail, and the first write after it is expected to go through. The helpers give their
// entries one fixed moment, so whole entries can be compared after a round trip.
const DateTime At = DateTime::fromParts(2007, 12, 17, 9, 5, 0);

JournalEntry entry(std::int16_t id, const QString& lines,
                   FiringOrigin origin = FiringOrigin::Minute) {
    JournalEntry e;
    e.moment = At;
    e.taskId = id;
    e.lines = lines;
    e.origin = origin;
    return e;
}

// Leaves exit unset, which makes the entry open: an end that arrives later for the same pid can
// still be attached to it.
JournalEntry started(std::int16_t id, const QString& commandLine, std::int64_t pid) {
    JournalEntry e = entry(id, QString());
    e.commandLine = commandLine;
    e.result = ProgramResult::Started;
    e.pid = pid;
    return e;
}

// Keeps the order of the entries, so one comparison checks both which entries are left and how
// they are sorted.
std::vector<std::int16_t> ids(const std::vector<JournalEntry>& entries) {
    std::vector<std::int16_t> out;
    for (const JournalEntry& e : entries) out.push_back(e.taskId);
    return out;
}

// db must stay declared before store: members are built in declaration order, and store takes its
// directory from db.
class JournalStoreTest : public ::testing::Test {
  protected:
    TempDatabase db;
    JournalStore store{db.directory()};
};

TEST_F(JournalStoreTest, AFileWithoutTheJournalReadsEmptyAndStaysAsItWas) {
    db.exec(insertRow("1, 2, '', '09:00', 1, 0, 0, 'a', ''"));
    const QByteArray before = fileBytes(db.path());
    // Reading must neither fail for want of the table nor create it. Comparing the file's bytes
    // also catches a change that adds no rows.
    EXPECT_TRUE(store.last(20).empty());
    EXPECT_EQ(fileBytes(db.path()), before);

    // The first write makes the table; the task table is not touched.
    const QString tasksBefore =
        db.queryText(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'TBL_TASKS'"));
    store.write({entry(1, QStringLiteral("a"))});
    EXPECT_EQ(ids(store.last(20)), std::vector<std::int16_t>{1});
    EXPECT_EQ(
        db.queryText(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'TBL_TASKS'")),
        tasksBefore);
    // ID 1, text a and DELT_ 0 join to 1a0. A second row would add a comma and its own values, so
    // this also shows that the row is still the only one.
    EXPECT_EQ(
        db.queryText(QStringLiteral("SELECT group_concat(ID || TEXT_ || DELT_) FROM TBL_TASKS")),
        QStringLiteral("1a0"));
}

TEST_F(JournalStoreTest, EveryKindOfEntryComesBackAsWritten) {
    JournalEntry refused = entry(4, QStringLiteral("b"));
    refused.commandLine = QStringLiteral("ls | wc");
    refused.result = ProgramResult::Refused;
    refused.errorNumber = 93;
    refused.errorText =
        QStringLiteral("Знак «|» в командной строке «ls | wc» понимает только оболочка");
    JournalEntry failed = entry(5, QString());
    failed.commandLine = QStringLiteral("/nonexistent/x");
    failed.result = ProgramResult::Failed;
    failed.errorNumber = 53;
    failed.errorText = QStringLiteral("Файл программы не найден: «/nonexistent/x»");
    JournalEntry ended = started(6, QStringLiteral("true"), 77);
    // true marks an end by signal, so 9 is a signal number and not an exit code. The end is part
    // of a new entry here, so it must be stored with it and not just when it is reported later.
    ended.exit = ProgramExit{true, 9};
    JournalEntry held = entry(8, QStringLiteral("Копия"));
    held.commandLine = QStringLiteral("backup --all");
    held.result = ProgramResult::Held;
    // The sync's notes: in the same columns, no lines.
    JournalEntry syncFailed = entry(0, QString(), FiringOrigin::SyncFailed);
    syncFailed.errorText = QStringLiteral("сервер не отвечает");
    JournalEntry conflict = entry(9, QString(), FiringOrigin::SyncConflict);
    conflict.errorText = QStringLiteral("дата");
    const std::vector<JournalEntry> written = {
        entry(1, QStringLiteral("Сообщение")),
        // Text that would change a statement pasted into SQL stays text.
        entry(2, QStringLiteral("Строка один\r\nСтрока два\r\n'); DROP TABLE TBL_TASKS; --")),
        entry(3, QStringLiteral("утро"), FiringOrigin::Startup),
        entry(3, QStringLiteral("утро"), FiringOrigin::CatchUp),
        entry(3, QStringLiteral("утро"), FiringOrigin::Snoozed),
        started(7, QStringLiteral("notify-send 'Привет мир'"), 4242),
        refused,
        failed,
        ended,
        held,
        syncFailed,
        conflict,
    };
    store.write(written);
    // A limit above the 12 entries gives them all, oldest first.
    EXPECT_EQ(store.last(100), written);
    // The limit counts from the newest entry, but the result still runs oldest first: last(2) is
    // syncFailed, then conflict.
    EXPECT_EQ(store.last(2), std::vector<JournalEntry>(written.end() - 2, written.end()));
    // The table is still there and empty. Had the text of entry 2 run as SQL, there would be no
    // table to count.
    EXPECT_EQ(db.queryInt(QStringLiteral("SELECT count(*) FROM TBL_TASKS")), 0);
}

// An end is matched by pid to the newest entry that has none yet. The entries of a call must be
// stored before its ends are applied: entry 3 and its end with code 3 come in one call, and that
// end must not fall to entry 1, which has the same pid.
TEST_F(JournalStoreTest, AnEndGoesToTheNewestOpenEntryOfItsProcess) {
    store.write({started(1, QStringLiteral("a"), 50), started(2, QStringLiteral("b"), 60)});
    // The process ID came round again: the newer entry takes the end.
    store.write({started(3, QStringLiteral("a"), 50)}, {{50, ProgramExit{false, 3}}});
    // Ends alone, without entries. Entry 3 is closed by now, so this end of pid 50 goes to entry
    // 1. No entry has pid 99, and its end is dropped without an error.
    store.write({}, {{50, ProgramExit{true, 15}}, {99, ProgramExit{false, 0}}});
    const std::vector<JournalEntry> got = store.last(10);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].exit, (ProgramExit{true, 15}));
    EXPECT_EQ(got[1].exit, std::nullopt);
    EXPECT_EQ(got[2].exit, (ProgramExit{false, 3}));
}

TEST_F(JournalStoreTest, KeepsTheNewestTenThousandEntries) {
    // Makes the table that the raw INSERT below needs and puts in task 1. The recursion then adds
    // 2 to 10000, which fills the journal exactly to its cap.
    store.write({entry(1, QStringLiteral("first"))});
    // 10 000 entries in one statement, then one more through the store.
    db.exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
        "INSERT INTO TBL_JOURNAL (MOMENT_, TASK_, TEXT_, ORIGIN_, RUNA_, RESULT_, PID_, ERRNUM_, "
        "ERROR_, ENDED_, EXIT_) SELECT 0, i, 'x', 0, '', 0, 0, 0, '', 0, 0 FROM n;"));
    EXPECT_EQ(db.queryInt(QStringLiteral("SELECT count(*) FROM TBL_JOURNAL")), 10000);
    // One entry over the cap: 10001 goes in and task 1 goes out, so the count stays at 10000 and
    // the smallest TASK_ becomes 2.
    store.write({entry(10001, QStringLiteral("newest"))});
    EXPECT_EQ(db.queryInt(QStringLiteral("SELECT count(*) FROM TBL_JOURNAL")), 10000);
    EXPECT_EQ(db.queryInt(QStringLiteral("SELECT min(TASK_) FROM TBL_JOURNAL")), 2);
    EXPECT_EQ(ids(store.last(1)), std::vector<std::int16_t>{10001});
}

TEST_F(JournalStoreTest, AFailedWriteChangesNothingAndSaysWhatFailed) {
    store.write({entry(1, QStringLiteral("a"))});
    const QByteArray before = fileBytes(db.path());
    {
        LockHolder lock(db.path());
        ASSERT_TRUE(lock.locked());
        try {
            store.write({entry(2, QStringLiteral("b"))});
            // Without this line a write that did not throw would skip the catch block and the test
            // would pass.
            ADD_FAILURE() << "the write went through a lock";
        } catch (const AppError& e) {
            // SQLite's own code for a busy database, in step with "database is locked" in the
            // description.
            EXPECT_EQ(e.number(), 5);
            EXPECT_EQ(e.description(),
                      QStringLiteral("Не удалось записать журнал запусков в файл задач ") +
                          db.path() +
                          QStringLiteral(" (файл занят другой программой: database is locked)"));
        }
    }
    EXPECT_EQ(fileBytes(db.path()), before);
}

// The journal of the running program over a file that cannot be written for
// a while: one box, nothing lost, and a box again only for a new outage.
TEST(JournalTest, AnOutageIsReportedOnceAndWhatCameMeanwhileIsWrittenAfter) {
    TempDatabase db;
    JournalStore store(db.directory());
    ScriptedMessageBoxes boxes;
    Journal journal(store, boxes);
    {
        LockHolder lock(db.path());
        ASSERT_TRUE(lock.locked());
        // This first failure shows the box. The two calls after it add none, though what they
        // bring must be kept as well.
        journal.write({started(1, QStringLiteral("a"), 50)});
        journal.write({entry(2, QStringLiteral("b"))});
        // The end arrives while the entry of pid 50 is itself still waiting, so both have to be
        // kept and matched once the file can be written.
        journal.programEnded(50, ProgramExit{false, 0});
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_TRUE(boxes.shown[0].text.startsWith(
            QStringLiteral("5\r\nНе удалось записать журнал запусков")));
        EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Critical);
    }
    // The first write that succeeds also brings in the backlog, ahead of its own entry: hence 1,
    // 2, 3, with the end on entry 1.
    journal.write({entry(3, QStringLiteral("c"))});
    const std::vector<JournalEntry> got = store.last(10);
    EXPECT_EQ(ids(got), (std::vector<std::int16_t>{1, 2, 3}));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].exit, (ProgramExit{false, 0}));
    EXPECT_EQ(boxes.shown.size(), 1u);

    LockHolder again(db.path());
    ASSERT_TRUE(again.locked());
    // The write in between closed the first outage, so this failure counts as a new one and shows
    // a second box. An end alone is enough for that, even for a pid no entry has.
    journal.programEnded(99, ProgramExit{false, 1});
    EXPECT_EQ(boxes.shown.size(), 2u);
}

// Entries waiting over the cap during an outage: the oldest give way, as the
// journal itself drops its oldest.
TEST(JournalTest, WhileTheFileCannotBeWrittenTheNewestEntriesWait) {
    TempDatabase db;
    JournalStore store(db.directory(), 3);
    ScriptedMessageBoxes boxes;
    Journal journal(store, boxes);
    {
        LockHolder lock(db.path());
        ASSERT_TRUE(lock.locked());
        journal.write({entry(1, QStringLiteral("a")), entry(2, QStringLiteral("b"))});
        journal.write({entry(3, QStringLiteral("c")), entry(4, QStringLiteral("d")),
                       entry(5, QStringLiteral("e"))});
    }
    // Entries 1 to 5 came during the lock. With 6 added and a cap of 3, just 4, 5 and 6 are left,
    // and dropping the others shows no box of its own.
    journal.write({entry(6, QStringLiteral("f"))});
    EXPECT_EQ(ids(store.last(10)), (std::vector<std::int16_t>{4, 5, 6}));
    EXPECT_EQ(boxes.shown.size(), 1u);
}

// A file the user may read but not write (root is made "nobody" for this).
TEST(JournalTest, AReadOnlyFileIsReportedAndReadsOn) {
    TempDatabase db;
    JournalStore(db.directory()).write({entry(1, QStringLiteral("a"))});
    // The child may run as another user, who needs to enter the directory (0755) and read the
    // file, while 0444 lets nobody write it. Root would pass over these bits, hence the change of
    // user.
    ASSERT_EQ(::chmod(QFile::encodeName(db.directory()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(db.path()).constData(), 0444), 0);
    const QString report = testing::runInChild(
        [&] {
            JournalStore store(db.directory());
            ScriptedMessageBoxes boxes;
            Journal journal(store, boxes);
            journal.write({entry(2, QStringLiteral("b"))});
            journal.write({entry(3, QStringLiteral("c"))});
            // The child's findings come back as one string: the number of entries it could read,
            // then the text of each box after a bar.
            QString out = QString::number(store.last(10).size());
            for (const auto& b : boxes.shown) out += QStringLiteral(" | ") + b.text;
            return out;
        },
        true);
    if (report == "cannot drop to nobody") GTEST_SKIP() << report.toStdString();
    // One entry is still readable, and two failed writes gave one box. 8 is SQLite's code for a
    // read-only database.
    EXPECT_EQ(
        report,
        QStringLiteral("1 | 8\r\nНе удалось записать журнал запусков в файл задач ") + db.path() +
            QStringLiteral(" (файл только для чтения: attempt to write a readonly database)"));
    ::chmod(QFile::encodeName(db.path()).constData(), 0644);
}

}  // namespace
}  // namespace velmora
