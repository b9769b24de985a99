// SPDX-License-Identifier: GPL-3.0-or-later
// The host window while the desktop asks for quiet: what its balloons ask
// for, and the one balloon that tells afterwards what was held back.
#include "scheduler/frmtimer.h"

#include "fakenotificationarea.h"
#include "fakes.h"
#include "platform/notify/notifyicondata.h"
#include "qtprinters.h"
#include "tasks/clstasks.h"
#include "tasks/journal.h"
#include "tasks/journalstore.h"
#include "tasks/optionsstore.h"
#include "tasks/taskstore.h"
#include "ui/frmjournal.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace velmora::testing;

struct Balloon {
    QString text;
    std::int32_t flags;
};

class QuietHost : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto add = [&](std::int16_t id, const char* time, const char* text, bool important) {
            db.exec(insertRow(QStringLiteral("%1, 2, '', '%2', 1, 0, 0, '%3', ''")
                                  .arg(id)
                                  .arg(QString::fromUtf8(time), QString::fromUtf8(text))));
            TaskOptions o;
            o.sound = true;
            o.important = important;
            OptionsStore(store).write(id, o);
        };
        add(1, "14:10", "Чай", false);
        add(2, importantAt, "Лекарство", true);
        add(3, "14:11", "Звонок", false);
        add(4, "14:12", "Звонок", false);
        tasks.Load();
        host.setJournal(&journal);
        host.Form_Load();
    }

    Balloon checkAt(int h, int m) {
        clock.set(DateTime::fromParts(2007, 12, 17, h, m, 0));
        host.tmrTimer_Timer();
        return last();
    }
    Balloon last() const {
        const auto calls = area.notifyCalls();
        const NotifyIconRecord& r = calls.back().record;
        return {getText(r, nid::szInfo, nid::szInfoLength), getInt32(r, nid::dwInfoFlags)};
    }

    // The once-only important task's time.
    const char* importantAt = "14:10";
    TempDatabase db;
    ManualClock clock{DateTime::fromParts(2007, 12, 17, 14, 9, 30)};
    TaskStore store{db.directory(), clock};
    ScriptedMessageBoxes boxes;
    RecordingNotificationArea area;
    RecordingProgramStarter starter;
    ScriptedRandom random;
    RecordingProgramEnd programEnd;
    bool quiet = true;
    // Set: the desktop's first answers are still to come, and the host's
    // start-up check waits here for them.
    bool answersPending = false;
    std::function<void()> whenKnown;
    HostServices services{clock,
                          boxes,
                          area,
                          starter,
                          random,
                          programEnd,
                          [] { return 15.0f; },
                          [this] { return quiet; },
                          {},
                          [this](std::function<void()> known) {
                              if (answersPending)
                                  whenKnown = std::move(known);
                              else
                                  known();
                          }};
    JournalStore journalStore{db.directory()};
    Journal journal{journalStore, boxes};
    clsTasks tasks{db.directory(), clock, boxes};
    frmTimer host{tasks, services};
};

// While quiet the important reminder makes its balloon important and sounds;
// the plain ones alone sound nothing. When quiet ends, one balloon tells how
// many were held back and names them, each once; a second end tells nothing.
TEST_F(QuietHost, HeldBackRemindersAreSummedUpWhenQuietEnds) {
    const Balloon both = checkAt(14, 10);
    EXPECT_EQ(both.text, QStringLiteral("Лекарство\r\nЧай\r\n"));  // newest task first
    EXPECT_EQ(both.flags & (nid::NIIF_IMPORTANT | nid::NIIF_NOSOUND), nid::NIIF_IMPORTANT);
    const Balloon plain = checkAt(14, 11);
    EXPECT_EQ(plain.text, QStringLiteral("Звонок\r\n"));
    EXPECT_EQ(plain.flags & (nid::NIIF_IMPORTANT | nid::NIIF_NOSOUND), nid::NIIF_NOSOUND);
    checkAt(14, 12);
    EXPECT_EQ(host.heldBack(),
              (std::vector<QString>{QStringLiteral("Чай"), QStringLiteral("Звонок")}));

    const std::size_t before = area.notifyCalls().size();
    host.quietChanged(true);
    EXPECT_EQ(area.notifyCalls().size(), before);
    quiet = false;
    host.quietChanged(false);
    ASSERT_EQ(area.notifyCalls().size(), before + 1);
    EXPECT_EQ(last().text, QStringLiteral("Пока было включено «Не беспокоить»: 2 напоминания\r\n"
                                          "Чай\r\nЗвонок\r\n"));
    EXPECT_NE(last().flags & nid::NIIF_NOSOUND, 0);
    // Its click opens the journal window.
    EXPECT_NE(last().flags & nid::NIIF_OPENS_JOURNAL, 0);
    ASSERT_TRUE(area.journal);
    area.journal();
    ASSERT_NE(host.journalWindow(), nullptr);
    EXPECT_TRUE(host.journalWindow()->isVisible());
    host.quietChanged(false);
    EXPECT_EQ(area.notifyCalls().size(), before + 1);
    EXPECT_TRUE(boxes.shown.empty());
}

// The program starts at 14:11:30 with «Не беспокоить» already on, but the
// desktop has not answered yet: the start-up check (and every tick) waits for
// its answers, so the two plain reminders it catches up play no sound and are
// counted for the summary.
class QuietAtStart : public QuietHost {
  protected:
    void SetUp() override {
        importantAt = "14:20";
        quiet = false;  // as the watch reads it before its answers
        answersPending = true;
        clock.set(DateTime::fromParts(2007, 12, 17, 14, 11, 30));
        QuietHost::SetUp();
    }
    bool anyBalloon() const {
        for (const auto& c : area.notifyCalls())
            if (!getText(c.record, nid::szInfo, nid::szInfoLength).isEmpty()) return true;
        return false;
    }
};

TEST_F(QuietAtStart, TheStartupCheckWaitsForTheDesktopsAnswers) {
    ASSERT_TRUE(whenKnown);
    EXPECT_FALSE(anyBalloon());
    clock.set(DateTime::fromParts(2007, 12, 17, 14, 11, 31));
    host.tmrTimer_Timer();
    EXPECT_FALSE(anyBalloon());
    quiet = true;
    whenKnown();
    ASSERT_TRUE(anyBalloon());
    const Balloon caught = last();
    EXPECT_EQ(caught.text, QStringLiteral("Звонок\r\nЧай\r\n"));
    EXPECT_EQ(caught.flags & (nid::NIIF_IMPORTANT | nid::NIIF_NOSOUND), nid::NIIF_NOSOUND);
    EXPECT_EQ(host.heldBack(),
              (std::vector<QString>{QStringLiteral("Звонок"), QStringLiteral("Чай")}));
    // Known a second time (the bound after the answers): no second check.
    const std::size_t before = area.notifyCalls().size();
    whenKnown();
    EXPECT_EQ(area.notifyCalls().size(), before);
    // The minute checks go on as ever.
    EXPECT_EQ(checkAt(14, 12).text, QStringLiteral("Звонок\r\n"));
}

// Nothing held back: no summary. Not quiet: nothing is held back at all.
TEST_F(QuietHost, NoSummaryWhenNothingWasHeldBack) {
    quiet = false;
    const Balloon loud = checkAt(14, 11);
    EXPECT_EQ(loud.flags & nid::NIIF_NOSOUND, 0);
    EXPECT_TRUE(host.heldBack().empty());
    const std::size_t before = area.notifyCalls().size();
    host.quietChanged(false);
    EXPECT_EQ(area.notifyCalls().size(), before);
}

// The wording of the summary: the number agrees with its word, and beyond
// the first three the rest is an ellipsis.
TEST(QuietSummary, CountsAndNamesTheFirstOnes) {
    const struct {
        std::vector<QString> held;
        const char* text;
    } cases[] = {
        {{QStringLiteral("Чай")}, "Пока было включено «Не беспокоить»: 1 напоминание\r\nЧай\r\n"},
        {{QStringLiteral("a"), QStringLiteral("b\r\nc"), QStringLiteral("d"), QStringLiteral("e"),
          QStringLiteral("f")},
         "Пока было включено «Не беспокоить»: 5 напоминаний\r\na\r\nb c\r\nd\r\n…\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(frmTimer::quietSummary(c.held), QString::fromUtf8(c.text));
    }
}

}  // namespace
}  // namespace velmora
