// SPDX-License-Identifier: GPL-3.0-or-later
#include "ical/importrequest.h"

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

// The number goes into both the uid and the message, so entries that were swapped or sent twice
// can be told apart. An entry has either a task or the reason it was not imported.
ImportEntry entryOf(int n, bool withTask) {
    ImportEntry e;
    e.uid = QStringLiteral("event-%1@example.org").arg(n);
    if (!withTask) {
        e.notImported = QStringLiteral("отменено");
        return e;
    }
    CalendarTask t;
    t.type = TypeFromDate;
    t.date = QStringLiteral("04.01.2027");
    t.time = QStringLiteral("09:00");
    t.every = 30;
    // Quotes and a line break inside the text: both must be escaped, because a request is one
    // line.
    t.message = QStringLiteral("Разминка \"%1\"\r\nи ещё строка").arg(n);
    t.program = QStringLiteral("notify-send 'x'");
    t.rule = QStringLiteral("FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR");
    t.exceptions = {DateTime::fromParts(2027, 1, 5, 9, 0, 0)};
    t.aheadMinutes = 10;
    t.sound = true;
    t.important = true;
    t.untilDone = 5;
    e.task = t;
    return e;
}

// A file's events reach the running program whole, each once and in their
// order, in lines that stay below the bound.
TEST(ImportRequest, BatchesCarryEveryEventWholeBelowTheBound) {
    std::vector<ImportEntry> entries;
    // Leaves entries 3, 10, 17, 24, 31 and 38 without a task, so 34 of the 40 are to be sent and
    // the gaps fall between them.
    for (int n = 0; n < 40; ++n) entries.push_back(entryOf(n, n % 7 != 3));
    const qsizetype maxBytes = 2000;
    const std::vector<ImportBatch> batches = importRequestLines(entries, maxBytes);
    ASSERT_GT(batches.size(), 1u);
    std::vector<std::size_t> seen;
    for (const ImportBatch& b : batches) {
        EXPECT_LT(b.line.size(), maxBytes);
        ASSERT_TRUE(b.line.startsWith("import ")) << b.line.left(20).toStdString();
        EXPECT_FALSE(b.line.contains('\n'));
        // Skips the seven characters of "import ".
        const auto back = parseImportRequest(b.line.mid(7));
        ASSERT_TRUE(back);
        ASSERT_EQ(back->size(), b.entries.size());
        for (std::size_t i = 0; i < b.entries.size(); ++i) {
            // A batch names its entries by their index in the full list, which is how an answer
            // finds its event again once some were skipped.
            const ImportEntry& sent = entries[b.entries[i]];
            SCOPED_TRACE(sent.uid.toStdString());
            EXPECT_EQ((*back)[i].uid, sent.uid);
            EXPECT_EQ((*back)[i].task, sent.task);
            seen.push_back(b.entries[i]);
        }
    }
    // An event the reader did not take keeps its reason here; every other goes.
    std::vector<std::size_t> withTask;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].task) withTask.push_back(i);
    // Comparing the whole sequence shows a lost, repeated or reordered event alike.
    EXPECT_EQ(seen, withTask);
}

// The answer is read against the number of entries sent, so one with two outcomes is refused where
// three are expected.
TEST(ImportRequest, AnswersReadBackAndMalformedLinesAreRefused) {
    std::vector<ImportOutcome> outcomes(2);
    outcomes[0].id = 12;
    outcomes[1].notImported = QStringLiteral("уже импортировано раньше (задача 3)");
    const auto back = parseImportAnswer(importAnswer(outcomes), 2);
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)[0].id, std::optional<std::int16_t>(12));
    EXPECT_EQ((*back)[1].notImported, outcomes[1].notImported);
    EXPECT_EQ(parseImportAnswer(importAnswer(outcomes), 3), std::nullopt) << "one per entry";
    // Read with a count of 1, so "ok [1]" has the right number of elements and must be refused for
    // what the element is.
    for (const char* line : {"", "ok", "ok {}", "error нет", "ok [1]"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(parseImportAnswer(QByteArray(line), 1), std::nullopt);
    }
    // Each must give no list at all; an empty one would look like a request without events.
    for (const char* json : {"", "{}", "[{}]", "[1]", "[{\"uid\":5}]"}) {
        SCOPED_TRACE(json);
        EXPECT_EQ(parseImportRequest(QByteArray(json)), std::nullopt);
    }
}

}  // namespace
}  // namespace velmora
