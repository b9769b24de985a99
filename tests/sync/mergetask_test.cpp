// SPDX-License-Identifier: GPL-3.0-or-later
#include "sync/caldavsync.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Checks mergeTask as a three-way merge: base() is the state both sides started from, and each row
// gives a local copy, a server copy, the task expected from merging them and the fields expected
// to be reported as conflicts. base() builds a new task at each call, so a row changes its own
// copy and leaves the others alone. The loop merges every row against the same base.
CalendarTask base() {
    CalendarTask t;
    t.date = QStringLiteral("24.12.2030");
    t.time = QStringLiteral("10:00");
    t.message = QStringLiteral("Врач");
    return t;
}

TEST(MergeTaskTest, EachFieldTakesTheSideThatChangedItAndTheServerWinsBoth) {
    const struct {
        const char* name;
        CalendarTask local;
        CalendarTask server;
        CalendarTask merged;
        QStringList conflicts;
    } rows[] = {
        {"nothing changed", base(), base(), base(), {}},
        {"changed here only",
         [] {
             // The lambda is called on the spot, so a changed copy of base() can stand inside the
             // initializer.
             auto t = base();
             t.time = QStringLiteral("12:30");
             return t;
         }(),
         base(),
         [] {
             auto t = base();
             t.time = QStringLiteral("12:30");
             return t;
         }(),
         {}},
        {"changed there only",
         base(),
         [] {
             auto t = base();
             t.paused = true;
             return t;
         }(),
         [] {
             auto t = base();
             t.paused = true;
             return t;
         }(),
         {}},
        {"different fields on each side",
         [] {
             auto t = base();
             t.time = QStringLiteral("12:30");
             return t;
         }(),
         [] {
             auto t = base();
             t.message = QStringLiteral("Врач, кабинет 5");
             t.aheadMinutes = 15;
             return t;
         }(),
         [] {
             auto t = base();
             t.time = QStringLiteral("12:30");
             t.message = QStringLiteral("Врач, кабинет 5");
             t.aheadMinutes = 15;
             return t;
         }(),
         {}},
        {"the same change on both sides",
         [] {
             // Both sides differ from the base but agree with each other, 24.12 to 25.12, so no
             // conflict is reported.
             auto t = base();
             t.date = QStringLiteral("25.12.2030");
             return t;
         }(),
         [] {
             auto t = base();
             t.date = QStringLiteral("25.12.2030");
             return t;
         }(),
         [] {
             auto t = base();
             t.date = QStringLiteral("25.12.2030");
             return t;
         }(),
         {}},
        {"one field changed differently on both sides",
         [] {
             // The date becomes 25.12 here and 26.12 there, so the server's 26.12 is kept and
             // «дата» is reported. The program changed here only and survives, because the choice
             // is made field by field.
             auto t = base();
             t.date = QStringLiteral("25.12.2030");
             t.program = QStringLiteral("backup");
             return t;
         }(),
         [] {
             auto t = base();
             t.date = QStringLiteral("26.12.2030");
             return t;
         }(),
         [] {
             auto t = base();
             t.date = QStringLiteral("26.12.2030");
             t.program = QStringLiteral("backup");
             return t;
         }(),
         {QStringLiteral("дата")}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new list for each row, since mergeTask reports through it and names from an earlier
        // row could spoil the comparison.
        QStringList conflicts;
        EXPECT_EQ(mergeTask(base(), row.local, row.server, conflicts), row.merged);
        EXPECT_EQ(conflicts, row.conflicts);
    }
}

}  // namespace
}  // namespace velmora
