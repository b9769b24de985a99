// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/frmjournal.h"

#include "fakes.h"
#include "qtprinters.h"
#include "tasks/journalstore.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace velmora {
namespace {

using testing::ManualClock;
using testing::ScriptedMessageBoxes;
using testing::TempDatabase;

// Now: 17.12.2007 09:05:40.
class JournalWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        JournalEntry old;
        old.moment = DateTime::fromParts(2007, 12, 16, 9, 5, 39);  // 24 hours and a second ago
        old.taskId = 1;
        old.lines = QStringLiteral("Вчера");
        JournalEntry program;
        program.moment = DateTime::fromParts(2007, 12, 17, 8, 0, 0);
        program.taskId = 2;
        program.commandLine = QStringLiteral("backup --all");
        program.result = ProgramResult::Started;
        program.pid = 4242;
        program.exit = ProgramExit{false, 0};
        JournalEntry hokku;
        hokku.moment = DateTime::fromParts(2007, 12, 17, 9, 0, 0);
        hokku.taskId = 3;
        hokku.lines = QStringLiteral("Первая\r\nВторая\r\nТретья.");
        hokku.origin = FiringOrigin::CatchUp;
        store.write({old, program, hokku});
        form = std::make_unique<frmJournal>(store, clock, boxes);
    }

    QString cell(int row, int column) const {
        return form->ListView()->topLevelItem(row)->text(column);
    }
    void select(int row) { form->ListView()->setCurrentItem(form->ListView()->topLevelItem(row)); }

    TempDatabase db;
    JournalStore store{db.directory()};
    ManualClock clock;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<frmJournal> form;
};

TEST_F(JournalWindow, ShowsTheEntriesNewestFirst) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Журнал"));
    QTreeWidget* list = form->ListView();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->headerItem()->text(2), QStringLiteral("Что сделано"));
    const QStringList rows[] = {
        {"17.12.2007 09:00:00", "3", "Первая / Вторая / Третья.", "Показано (пропущенная минута)"},
        {"17.12.2007 08:00:00", "2", "Запуск: backup --all",
         "Запущена, PID 4242; завершилась с кодом 0"},
        {"16.12.2007 09:05:39", "1", "Вчера", "Показано"},
    };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            SCOPED_TRACE(r * 10 + c);
            EXPECT_EQ(cell(r, c), rows[r][c]);
        }
    EXPECT_EQ(list->currentIndex().row(), 0);
    EXPECT_TRUE(boxes.shown.empty());
}

// Offered for an entry of the last 24 hours that showed lines, and only
// once the program has said what snoozing does.
TEST_F(JournalWindow, SnoozeHandsTheLinesOfARecentEntryOn) {
    EXPECT_FALSE(form->cmdSnooze()->isEnabled());
    QStringList snoozed;
    form->snooze = [&](const QString& lines, std::optional<DateTime>) {
        snoozed << lines;
        return std::optional<DateTime>(DateTime::fromParts(2007, 12, 17, 9, 15, 0));
    };
    form->RefreshList();
    const bool enabled[] = {true, false, false};  // the hokku, the program alone, the old one
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        select(r);
        EXPECT_EQ(form->cmdSnooze()->isEnabled(), enabled[r]);
    }
    select(0);
    form->show();
    QTest::mouseClick(form->cmdSnooze(), Qt::LeftButton);
    EXPECT_EQ(snoozed, QStringList{QStringLiteral("Первая\r\nВторая\r\nТретья.")});
}

// The pressed snooze says when the lines come back; pressing it again for
// the same entry asks before a second copy is put off, until they are back.
// Another entry, or the list read again, keeps what was said of each.
TEST_F(JournalWindow, ASnoozeSaysWhenItComesBackAndASecondOneAsks) {
    int snoozes = 0;
    form->snooze = [&](const QString&, std::optional<DateTime>) {
        ++snoozes;
        return std::optional<DateTime>(DateTime::fromParts(2007, 12, 17, 9, 15, 0));
    };
    form->RefreshList();
    select(0);
    EXPECT_TRUE(form->lblSnoozed()->text().isEmpty());
    form->cmdSnooze_Click();
    EXPECT_EQ(snoozes, 1);
    EXPECT_EQ(form->lblSnoozed()->text(), QStringLiteral("Отложено: вернётся в 17.12.2007 09:15"));
    EXPECT_TRUE(boxes.shown.empty());

    boxes.answers = {MsgResult::No};
    form->cmdSnooze_Click();
    EXPECT_EQ(snoozes, 1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              QStringLiteral("Эта запись уже отложена и вернётся в 17.12.2007 09:15. Отложить её "
                             "ещё раз?"));
    EXPECT_EQ(boxes.shown[0].buttons, MsgButtons::YesNo);
    boxes.answers = {MsgResult::Yes};
    form->cmdSnooze_Click();
    EXPECT_EQ(snoozes, 2);

    select(2);
    EXPECT_TRUE(form->lblSnoozed()->text().isEmpty());
    select(0);
    form->RefreshList();
    EXPECT_EQ(form->lblSnoozed()->text(), QStringLiteral("Отложено: вернётся в 17.12.2007 09:15"));

    // Back at 09:15 (the journal notes it, and the open window reads it
    // again): a new snooze asks nothing.
    clock.set(DateTime::fromParts(2007, 12, 17, 9, 15, 0));
    form->RefreshList();
    EXPECT_TRUE(form->lblSnoozed()->text().isEmpty());
    form->cmdSnooze_Click();
    EXPECT_EQ(snoozes, 3);
    EXPECT_EQ(boxes.shown.size(), 2u);
}

// The last 24 hours end before 24:00:00 have passed since the entry.
TEST_F(JournalWindow, SnoozeEndsAtTwentyFourHours) {
    const auto entry = [](int hour, int minute, int second) {
        JournalEntry e;
        e.moment = DateTime::fromParts(2007, 12, 16, hour, minute, second);
        e.taskId = 4;
        e.lines = QStringLiteral("Граница");
        return e;
    };
    store.write({entry(9, 5, 40), entry(9, 5, 41)});  // 24:00:00 and 23:59:59 ago
    form->snooze = [](const QString&, std::optional<DateTime>) {
        return std::optional<DateTime>();
    };
    form->RefreshList();
    ASSERT_EQ(form->ListView()->topLevelItemCount(), 5);
    const struct {
        const char* moment;
        bool enabled;
    } cases[] = {{"16.12.2007 09:05:41", true}, {"16.12.2007 09:05:40", false}};
    for (int r = 0; r < form->ListView()->topLevelItemCount(); ++r) {
        for (const auto& c : cases) {
            if (cell(r, 0) != QString::fromUtf8(c.moment)) continue;
            SCOPED_TRACE(c.moment);
            select(r);
            EXPECT_EQ(form->cmdSnooze()->isEnabled(), c.enabled);
        }
    }
}

// A message may break its lines in any form (a row written by hand, a
// command line's text): each row still shows on one line.
TEST_F(JournalWindow, LinesBrokenInAnyFormShowOnOneRowLine) {
    JournalEntry e;
    e.moment = DateTime::fromParts(2007, 12, 17, 9, 5, 0);
    e.taskId = 5;
    e.lines = QStringLiteral("один\nдва") + QChar::LineSeparator + QStringLiteral("три\rчетыре");
    store.write({e});
    form->RefreshList();
    EXPECT_EQ(cell(0, 2), QStringLiteral("один / два / три / четыре"));
}

TEST_F(JournalWindow, AJournalThatCannotBeReadIsReportedAndShowsNothing) {
    ASSERT_TRUE(QFile::remove(db.path()));
    form->RefreshList();
    EXPECT_EQ(form->ListView()->topLevelItemCount(), 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.startsWith(
        QStringLiteral("14\r\nНе удалось прочитать журнал запусков из файла задач ")));
    EXPECT_FALSE(form->cmdSnooze()->isEnabled());
}

// A screen reader reads the window as an application window with its title,
// and Escape hides it as its close button does.
TEST_F(JournalWindow, ReadsAsAWindowAndEscapeHidesIt) {
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Журнал"));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTest::keyClick(form->ListView(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// «Отложить…» offers each choice and hands its minute on; «до …» asks the
// time and refuses a text that is no time of day.
TEST_F(JournalWindow, TheSnoozeChoicesNameTheMinuteTheLinesComeBack) {
    std::vector<std::optional<DateTime>> asked;
    form->snooze = [&](const QString&, std::optional<DateTime> due) {
        asked.push_back(due);
        return due;
    };
    std::optional<QString> typed;
    form->askTimeOfDay = [&] { return typed; };
    form->RefreshList();
    select(0);
    QStringList labels;
    for (QAction* a : form->cmdSnoozeChoice()->menu()->actions()) labels << a->text();
    EXPECT_EQ(labels,
              QStringList({"Отложить на 5 минут", "Отложить на 10 минут", "Отложить на 15 минут",
                           "Отложить на 30 минут", "Отложить на час", "Отложить на 3 часа",
                           "Отложить до завтра", "Отложить до…"}));
    const auto at = [](int d, int h, int m) { return DateTime::fromParts(2007, 12, d, h, m, 0); };
    const struct {
        int index;
        const char* typed;
        std::optional<DateTime> due;  // nothing: not snoozed
    } cases[] = {
        {0, nullptr, at(17, 9, 10)}, {4, nullptr, at(17, 10, 5)},  {5, nullptr, at(17, 12, 5)},
        {6, nullptr, at(18, 9, 5)},  {7, "18:30", at(17, 18, 30)}, {7, "08:00", at(18, 8, 0)},
        {7, "8 утра", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index * 100 + (c.typed ? 1 : 0));
        asked.clear();
        boxes.shown.clear();
        typed = c.typed ? std::optional<QString>(QString::fromUtf8(c.typed)) : std::nullopt;
        boxes.answers = {MsgResult::Yes};  // the entry is already snoozed: again
        form->cmdSnoozeChoice()->menu()->actions()[c.index]->trigger();
        if (c.due) {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0], c.due);
        } else {
            EXPECT_TRUE(asked.empty());
            ASSERT_FALSE(boxes.shown.empty());
            EXPECT_EQ(boxes.shown.back().text, QStringLiteral("«8 утра» - не время дня (ЧЧ:ММ)"));
        }
    }
    select(2);  // a day old: no choice either
    EXPECT_FALSE(form->cmdSnoozeChoice()->isEnabled());
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// «Отметить выполненным» is there for the entries whose reminder still comes
// back until marked done; a click hands the entry on, and the note the mark
// leaves in the journal shows at once, with the button off for it.
TEST_F(JournalWindow, MarkDoneIsOfferedOnlyWhileTheReminderRepeats) {
    std::vector<JournalEntry> marked;
    EXPECT_FALSE(form->cmdDone()->isEnabled());  // nothing to mark with
    form->repeats = [&](const JournalEntry& e) { return e.taskId == 3 && marked.empty(); };
    form->markDone = [&](const JournalEntry& e) {
        marked.push_back(e);
        JournalEntry note = e;
        note.moment = clock.now();
        note.origin = FiringOrigin::MarkedDone;
        store.write({note});
        return true;
    };
    form->RefreshList();
    const struct {
        int row;
        bool offered;
    } rows[] = {{0, true}, {1, false}, {2, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        select(r.row);
        EXPECT_EQ(form->cmdDone()->isEnabled(), r.offered);
    }
    select(0);
    QTest::mouseClick(form->cmdDone(), Qt::LeftButton);
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_EQ(marked[0].taskId, 3);
    EXPECT_EQ(cell(0, 3), QStringLiteral("Отмечено в 09:05"));
    select(0);
    EXPECT_FALSE(form->cmdDone()->isEnabled());
    select(1);
    EXPECT_FALSE(form->cmdDone()->isEnabled());  // marked now
}

// The sync's notes read as what they are and offer neither a snooze nor
// «Отметить выполненным»: they showed nothing.
TEST_F(JournalWindow, TheSyncsNotesShowTheirTextsAndOfferNothing) {
    JournalEntry failed;
    failed.moment = DateTime::fromParts(2007, 12, 17, 9, 4, 0);
    failed.origin = FiringOrigin::SyncFailed;
    failed.errorText = QStringLiteral("сервер не ответил за 30 с");
    JournalEntry conflict;
    conflict.moment = DateTime::fromParts(2007, 12, 17, 9, 5, 0);
    conflict.taskId = 3;
    conflict.origin = FiringOrigin::SyncConflict;
    conflict.errorText = QStringLiteral("дата");
    store.write({failed, conflict});
    form->snooze = [](const QString&, std::optional<DateTime>) {
        return std::optional<DateTime>(DateTime::fromParts(2007, 12, 17, 9, 15, 0));
    };
    form->repeats = [](const JournalEntry&) { return true; };
    form->markDone = [](const JournalEntry&) { return true; };
    form->RefreshList();
    EXPECT_EQ(cell(0, 1), QStringLiteral("3"));
    EXPECT_TRUE(cell(0, 2).startsWith(QStringLiteral("Конфликт при синхронизации")));
    EXPECT_EQ(cell(0, 3), QStringLiteral("Оставлено с сервера: дата"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("Синхронизация с календарём"));
    EXPECT_EQ(cell(1, 3), QStringLiteral("Не удалась: сервер не ответил за 30 с"));
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        select(r);
        EXPECT_FALSE(form->cmdSnooze()->isEnabled());
        EXPECT_FALSE(form->cmdDone()->isEnabled());
    }
    select(2);  // the hokku still offers both
    EXPECT_TRUE(form->cmdSnooze()->isEnabled());
    EXPECT_TRUE(form->cmdDone()->isEnabled());
}

}  // namespace
}  // namespace velmora
