// SPDX-License-Identifier: GPL-3.0-or-later
#include "sync/syncjournal.h"

#include "qtprinters.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

const DateTime At = DateTime::fromParts(2027, 1, 4, 9, 5, 0);

SyncResult failed(const char* why) {
    SyncResult r;
    r.error = QString::fromUtf8(why);
    return r;
}

SyncResult through() {
    SyncResult r;
    r.ok = true;
    return r;
}

// Syncs one after another, each with the reason the one before failed (as
// the account keeps it): a failure is noted once, again after a sync that
// went through or for another reason.
TEST(SyncJournalTest, AFailureIsNotedOnceUntilASuccessOrAnotherReason) {
    const struct {
        const char* name;
        SyncResult result;
        bool noted;
    } rows[] = {
        {"the first failure", failed("сервер не отвечает (30 с)"), true},
        {"the same reason five minutes later", failed("сервер не отвечает (30 с)"), false},
        {"and again", failed("сервер не отвечает (30 с)"), false},
        {"a sync that goes through", through(), false},
        {"the same failure after it", failed("сервер не отвечает (30 с)"), true},
        {"another reason", failed("сервер ответил 500"), true},
        {"back to the first reason", failed("сервер не отвечает (30 с)"), true},
    };
    QString previous;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<JournalEntry> notes = syncJournalEntries(previous, row.result, At);
        ASSERT_EQ(notes.size(), row.noted ? 1u : 0u);
        if (row.noted) {
            EXPECT_EQ(notes[0].origin, FiringOrigin::SyncFailed);
            EXPECT_EQ(notes[0].errorText, row.result.error);
            EXPECT_EQ(notes[0].moment, At);
            EXPECT_EQ(notes[0].taskId, 0);
            // Nothing a reminder showed: no snooze, no «done» from it.
            EXPECT_TRUE(notes[0].lines.isEmpty());
        }
        previous = row.result.ok ? QString() : row.result.error;
    }
}

// Each task both sides changed is named with what was kept, whether the
// sync went through or failed after the merge.
TEST(SyncJournalTest, ConflictsNameTheTaskAndWhatWasKept) {
    SyncResult r = through();
    r.conflicted = {{7, QStringLiteral("дата")}, {12, QStringLiteral("время, сообщение")}};
    const std::vector<JournalEntry> notes = syncJournalEntries(QString(), r, At);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].taskId, 7);
    EXPECT_EQ(notes[0].origin, FiringOrigin::SyncConflict);
    EXPECT_EQ(notes[0].errorText, u"дата"_qs);
    EXPECT_EQ(notes[1].taskId, 12);
    EXPECT_EQ(notes[1].errorText, u"время, сообщение"_qs);

    SyncResult late = failed("сервер ответил 500");
    late.conflicted = {{7, QStringLiteral("дата")}};
    const std::vector<JournalEntry> both = syncJournalEntries(QString(), late, At);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].origin, FiringOrigin::SyncConflict);
    EXPECT_EQ(both[1].origin, FiringOrigin::SyncFailed);
}

}  // namespace
}  // namespace velmora
