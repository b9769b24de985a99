// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/frmchangetask.h"
#include "ui/frmreminder.h"

#include "ui/frmrepeat.h"

#include "fakes.h"
#include "platform/qt/screenmetrics.h"
#include "tasks/clstask.h"
#include "tasks/weekdaynames.h"
#include "withmodal.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace velmora {
namespace {

using testing::ManualClock;

// The sample task the tests start from: on a date, periodic every 15 minutes.
void sampleTask(clsTask& t) {
    t.TYPE_(TypeOnDate);
    t.DATE_(QStringLiteral("24.12.2007"));
    t.TIME_(QStringLiteral("9:30"));
    t.CYCL_(CyclePeriodic);
    t.FREQ_(15);
    t.WDAY_(0);
    t.TEXT_(QStringLiteral("Позвонить\r\nмаме"));
    t.RUNA_(QStringLiteral("xterm -e top"));
}

class EditorTest : public ::testing::Test {
  protected:
    void SetUp() override { fillWeekdayNames(); }

    // The caller's steps: a fresh dialog, CopyInfoFrom, RefreshControls, shown.
    std::unique_ptr<frmChangeTask> open(const std::function<void(clsTask&)>& edit = {}) {
        auto dlg = std::make_unique<frmChangeTask>(clock);
        clsTask source(clock);
        sampleTask(source);
        if (edit) edit(source);
        dlg->task().CopyInfoFrom(source);
        dlg->RefreshControls();
        dlg->show();
        dlg->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
        return dlg;
    }

    static QWidget* focused() { return QApplication::focusWidget(); }

    // Types the text character by character into the focused control (real key
    // down and key up for every character, Cyrillic included).
    static void type(const QString& text) {
        for (QChar ch : text) {
            QWidget* w = focused();
            ASSERT_NE(w, nullptr);
            int key = Qt::Key_unknown;
            if (ch.unicode() < 128 && ch.isPrint()) key = ch.toUpper().unicode();
            QTest::sendKeyEvent(QTest::Click, w, static_cast<Qt::Key>(key), QString(ch),
                                Qt::NoModifier);
        }
    }
    static void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* w = focused();
        ASSERT_NE(w, nullptr);
        QTest::keyClick(w, k, mods);
    }
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
    // What the caller's copy-back would save.
    clsTask savedFrom(frmChangeTask& dlg) {
        clsTask target(clock);
        target.CopyInfoFrom(dlg.task());
        return target;
    }

    ManualClock clock;
};

bool isIn(const QWidget* w, const QWidget* box) {
    return w != nullptr && (w == box || box->isAncestorOf(w));
}

TEST_F(EditorTest, LoadStepRunsAfterTheCopyNotAtCreation) {
    frmChangeTask dlg(clock);
    EXPECT_EQ(dlg.cmbWday->count(), 0);
    EXPECT_TRUE(dlg.txtTime->text().isEmpty());

    clsTask source(clock);
    sampleTask(source);
    dlg.task().CopyInfoFrom(source);
    dlg.RefreshControls();

    EXPECT_TRUE(dlg.optType[0]->isChecked());
    EXPECT_EQ(dlg.txtDate->text(), QStringLiteral("24.12.2007"));
    EXPECT_EQ(dlg.txtTime->text(), QStringLiteral("9:30"));
    EXPECT_TRUE(dlg.optCycl[0]->isChecked());
    EXPECT_EQ(dlg.txtFreq->text(), QStringLiteral("15"));
    EXPECT_EQ(dlg.txtText->toPlainText(), QStringLiteral("Позвонить\nмаме"));
    EXPECT_EQ(dlg.txtRuna->text(), QStringLiteral("xterm -e top"));
    ASSERT_EQ(dlg.cmbWday->count(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(dlg.cmbWday->itemText(i), WeekdayNames[i + 1]);
    EXPECT_TRUE(dlg.cmbWday->currentText().isEmpty());
    // Filling the boxes changed nothing in the task.
    EXPECT_EQ(dlg.task().TEXT_(), QStringLiteral("Позвонить\r\nмаме"));
    EXPECT_EQ(dlg.task().DATE_(), QStringLiteral("24.12.2007"));

    // A second call only refreshes: it does not fill the list again.
    dlg.RefreshControls();
    EXPECT_EQ(dlg.cmbWday->count(), 7);
}

TEST_F(EditorTest, LoadStepRunsOnFirstShowWithoutRefresh) {
    frmChangeTask dlg(clock);
    clsTask source(clock);
    sampleTask(source);
    source.TYPE_(TypeOnWeekday);
    source.WDAY_(5);
    dlg.task().CopyInfoFrom(source);
    dlg.show();
    EXPECT_EQ(dlg.cmbWday->currentText(), QStringLiteral("Пятница"));
    EXPECT_TRUE(dlg.optType[1]->isChecked());
    EXPECT_TRUE(dlg.cmbWday->isEnabled());
}

TEST_F(EditorTest, BoxesShowTheCorrectedValues) {
    {
        SCOPED_TRACE("daily task without a valid time, fired once");
        auto dlg = open([](clsTask& t) {
            t.TYPE_(TypeDaily);
            t.TIME_(QStringLiteral("abc"));
            t.CYCL_(CycleOnce);
        });
        EXPECT_EQ(dlg->txtDate->text(), QStringLiteral("17.12.2007"));
        EXPECT_EQ(dlg->txtTime->text(), QStringLiteral("00:00"));
        EXPECT_TRUE(dlg->optCycl[1]->isChecked());
        EXPECT_EQ(dlg->txtFreq->text(), QStringLiteral("0"));
    }
    {
        SCOPED_TRACE("weekday task");
        auto dlg = open([](clsTask& t) {
            t.TYPE_(TypeOnWeekday);
            t.WDAY_(3);
        });
        EXPECT_TRUE(dlg->txtDate->text().isEmpty());
        EXPECT_EQ(dlg->cmbWday->currentText(), QStringLiteral("Среда"));
        EXPECT_EQ(dlg->cmbWday->currentIndex(), 2);
    }
}

// Rows written by other means: no option for a negative type, no name for a
// weekday outside 0..7. The dialog opens and OK saves what the readers yield.
TEST_F(EditorTest, OddStoredValuesOpenWithoutError) {
    {
        SCOPED_TRACE("negative type");
        auto dlg = open([](clsTask& t) { t.TYPE_(-1); });
        for (QRadioButton* o : dlg->optType) EXPECT_FALSE(o->isChecked());
        EXPECT_FALSE(dlg->txtDate->isEnabled());
        EXPECT_TRUE(dlg->cmdOK->isEnabled());
        dlg->cmdOK->click();
        EXPECT_TRUE(dlg->OK);
        clsTask saved = savedFrom(*dlg);
        EXPECT_EQ(saved.TYPE_(), -1);
        EXPECT_TRUE(saved.DATE_().isEmpty());
    }
    {
        SCOPED_TRACE("weekday 9");
        auto dlg = open([](clsTask& t) {
            t.TYPE_(TypeOnWeekday);
            t.WDAY_(9);
        });
        EXPECT_TRUE(dlg->cmbWday->currentText().isEmpty());
        EXPECT_EQ(dlg->cmbWday->count(), 7);
        EXPECT_EQ(dlg->txtFreq->text(), QStringLiteral("15"));  // the rest still filled
        EXPECT_TRUE(dlg->cmdOK->isEnabled());
        dlg->cmdOK->click();
        EXPECT_TRUE(dlg->OK);
        EXPECT_EQ(savedFrom(*dlg).WDAY_(), 9);
    }
}

TEST_F(EditorTest, LayoutFollowsTheTwipsGrid) {
    auto dlg = open();
    ASSERT_EQ(twipsPerPixel(*dlg), 15.0);  // the offscreen screen has 96 dpi
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Задача"));
    EXPECT_EQ(dlg->size(), QSize(562, 279));
    EXPECT_EQ(dlg->minimumSize(), dlg->maximumSize());  // not resizable
    EXPECT_FALSE(dlg->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(dlg->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(dlg->fraWhen->geometry(), QRect(8, 8, 267, 65));
    EXPECT_EQ(dlg->txtDate->parentWidget(), dlg->fraWhen);
    EXPECT_EQ(dlg->txtDate->geometry(), QRect(56, 16, 81, 19));
    EXPECT_EQ(dlg->cmbWday->geometry(), QRect(56, 40, 201, 19));
    EXPECT_EQ(dlg->txtFreq->parentWidget(), dlg->fraCycl);
    EXPECT_EQ(dlg->fraType->geometry(), QRect(280, 72, 267, 137));
    EXPECT_EQ(dlg->optType[3]->parentWidget(), dlg->fraType);
    EXPECT_EQ(dlg->optType[3]->geometry(), QRect(8, 88, 193, 17));
    EXPECT_EQ(dlg->txtText->geometry(), QRect(8, 40, 249, 57));
    EXPECT_EQ(dlg->cmdOK->geometry(), QRect(384, 248, 76, 24));
    EXPECT_EQ(dlg->chkSound->parentWidget(), dlg->fraActions);
    EXPECT_EQ(dlg->chkSound->geometry(), QRect(8, 176, 105, 17));
    EXPECT_LE(dlg->chkSound->sizeHint().width(), dlg->chkSound->width());
    // «Важное, повтор…» beside it opens the dialog of the two options the
    // frame has no room for; it overlaps nothing and its caption reads whole.
    EXPECT_EQ(dlg->cmdReminder->parentWidget(), dlg->fraActions);
    EXPECT_LT(dlg->chkSound->geometry().right(), dlg->cmdReminder->x());
    EXPECT_LE(dlg->cmdReminder->geometry().right(), dlg->fraActions->width() - 8);
    EXPECT_LE(dlg->cmdReminder->geometry().bottom(), dlg->fraActions->height() - 1);
    EXPECT_LT(dlg->txtAhead->geometry().bottom(), dlg->cmdReminder->y());
    EXPECT_LE(dlg->cmdReminder->sizeHint().width(), dlg->cmdReminder->width());
    // «Напомнить заранее за N мин.» beside it, in the frame of the actions.
    EXPECT_EQ(dlg->txtAhead->parentWidget(), dlg->fraActions);
    EXPECT_EQ(dlg->lblAhead->geometry(), QRect(8, 154, 144, 17));
    EXPECT_EQ(dlg->txtAhead->geometry(), QRect(152, 152, 105, 19));
    EXPECT_LE(dlg->lblAhead->sizeHint().width(), dlg->lblAhead->width());
    // Its box shows the longest value, «1440 мин.», whole, and ends where
    // the button below it does.
    EXPECT_LE(dlg->txtAhead->sizeHint().width(), dlg->txtAhead->width());
    EXPECT_EQ(dlg->txtAhead->geometry().right(), dlg->cmdReminder->geometry().right());
    // Every option's caption reads in full; the interval box keeps its row
    // and its right edge beside the periodic option.
    for (QRadioButton* o : {dlg->optType[0], dlg->optType[1], dlg->optType[2], dlg->optType[3],
                            dlg->optType[4], dlg->optCycl[0], dlg->optCycl[1]}) {
        SCOPED_TRACE(o->text().toStdString());
        EXPECT_LE(o->sizeHint().width(), o->width());
        EXPECT_LE(o->geometry().right(), o->parentWidget()->width() - 8);
    }
    EXPECT_LE(dlg->optCycl[0]->geometry().right(), dlg->txtFreq->x());
    // The rule button stands beside its option, inside the frame.
    EXPECT_EQ(dlg->cmdRule->parentWidget(), dlg->fraType);
    EXPECT_LT(dlg->optType[4]->geometry().right(), dlg->cmdRule->x());
    EXPECT_LE(dlg->cmdRule->geometry().right(), dlg->fraType->width() - 8);
    EXPECT_LE(dlg->cmdRule->sizeHint().width(), dlg->cmdRule->width());
    EXPECT_EQ(dlg->txtFreq->geometry().top(), 40);
    EXPECT_EQ(dlg->txtFreq->x() + dlg->txtFreq->width(), 257);
    EXPECT_EQ(dlg->cmdCancel->text(), QStringLiteral("Отмена"));
    EXPECT_TRUE(dlg->cmdOK->isDefault());
}

// Which controls RefreshControls enables, for every type and repeat mode.
TEST_F(EditorTest, RefreshEnablesByTypeAndRepeatMode) {
    struct Case {
        std::int16_t type;
        std::int16_t cycl;
        const char* date;
        std::int16_t freq;
        bool wday, dateBox, freqBox, ok;
    };
    const Case cases[] = {
        {TypeOnDate, CyclePeriodic, "24.12.2007", 5, false, true, true, true},
        {TypeOnDate, CyclePeriodic, "", 5, false, true, true, false},
        {TypeOnDate, CyclePeriodic, "31.02.2007", 5, false, true, true, false},
        {TypeOnDate, CyclePeriodic, "09:30", 5, false, true, true, true},
        {TypeOnDate, CyclePeriodic, "24.12.2007", 0, false, true, true, false},
        {TypeOnDate, CycleOnce, "24.12.2007", 0, false, true, false, true},
        {TypeOnWeekday, CyclePeriodic, "", 5, true, false, true, true},
        {TypeOnWeekday, CycleOnce, "abc", 0, true, false, false, true},
        {TypeOnWeekday, CyclePeriodic, "", 0, true, false, true, false},
        {TypeDaily, CyclePeriodic, "", 5, false, false, true, true},
        {TypeDaily, CycleOnce, "abc", 0, false, false, false, true},
        {TypeFromDate, CyclePeriodic, "1.1.08", 5, false, true, true, true},
        {TypeFromDate, CycleOnce, "abc", 7, false, true, false, false},
        {TypeFromDate, CycleOnce, "2008-01-31", 7, false, true, false, true},
        {-1, CyclePeriodic, "", 5, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " cycl " << c.cycl << " date "
                                          << c.date << " freq " << c.freq);
        auto dlg = open([&c](clsTask& t) {
            t.TYPE_(c.type);
            t.CYCL_(c.cycl);
            t.DATE_(QString::fromUtf8(c.date));
            t.FREQ_(c.freq);
        });
        EXPECT_EQ(dlg->cmbWday->isEnabled(), c.wday);
        EXPECT_EQ(dlg->txtDate->isEnabled(), c.dateBox);
        EXPECT_EQ(dlg->txtFreq->isEnabled(), c.freqBox);
        EXPECT_EQ(dlg->cmdOK->isEnabled(), c.ok);
        // The time never blocks OK, the enabled states never change a text.
        EXPECT_EQ(dlg->txtFreq->text(), QString::number(dlg->task().FREQ_()));
    }
}

TEST_F(EditorTest, FirstFocusIsTheFirstEnabledControl) {
    {
        auto dlg = open();
        EXPECT_EQ(focused(), dlg->txtDate);
    }
    {
        auto dlg = open([](clsTask& t) { t.TYPE_(TypeDaily); });
        EXPECT_EQ(focused(), dlg->txtTime);
    }
}

TEST_F(EditorTest, TabWalksTheControlsInOrder) {
    auto dlg = open([](clsTask& t) {
        t.TYPE_(TypeOnWeekday);
        t.WDAY_(2);
    });
    std::vector<QWidget*> seen{focused()};
    for (int i = 0; i < 14 && seen.size() < 14; ++i) {
        key(Qt::Key_Tab);
        QWidget* w = focused();
        if (isIn(w, dlg->cmbWday)) w = dlg->cmbWday;
        seen.push_back(w);
    }
    const std::vector<QWidget*> expected = {
        dlg->txtTime,  dlg->cmbWday,  dlg->txtFreq,     dlg->txtText,    dlg->txtRuna,
        dlg->chkSound, dlg->txtAhead, dlg->cmdReminder, dlg->optCycl[0], dlg->optType[1],
        dlg->chkWake,  dlg->cmdOK,    dlg->cmdCancel,   dlg->txtTime};
    EXPECT_EQ(seen, expected);
    // Backwards, the option groups are entered at their selected options too.
    key(Qt::Key_Backtab);
    EXPECT_EQ(focused(), dlg->cmdCancel);
    key(Qt::Key_Backtab);
    key(Qt::Key_Backtab);
    EXPECT_EQ(focused(), dlg->chkWake);
    key(Qt::Key_Backtab);
    EXPECT_EQ(focused(), dlg->optType[1]);
    key(Qt::Key_Backtab);
    EXPECT_EQ(focused(), dlg->optCycl[0]);
}

// «Со звуком» shows the task's sound and a click (or Space, reached by Tab
// from the program's box) writes it into the task; the other options stay.
TEST_F(EditorTest, TheSoundBoxFollowsTheTaskAndWritesIt) {
    for (const bool sound : {false, true}) {
        SCOPED_TRACE(sound ? "with the sound" : "silent");
        auto dlg = open([&](clsTask& t) {
            TaskOptions o;
            o.sound = sound;
            o.aheadMinutes = 10;
            t.OPTIONS(o);
        });
        EXPECT_EQ(dlg->chkSound->isChecked(), sound);
        QTest::mouseClick(dlg->chkSound, Qt::LeftButton, {},
                          QPoint(5, dlg->chkSound->height() / 2));  // on its box
        EXPECT_EQ(savedFrom(*dlg).OPTIONS().sound, !sound);
        EXPECT_EQ(dlg->task().OPTIONS().aheadMinutes, 10);
        dlg->txtRuna->setFocus();
        key(Qt::Key_Tab);
        ASSERT_EQ(focused(), dlg->chkSound);
        key(Qt::Key_Space);
        EXPECT_EQ(dlg->task().OPTIONS().sound, sound);
    }
}

// «Важное, повтор…» opens the small dialog with the task's two options; its OK
// writes them into the task (the others stay), Отмена leaves the task as it
// was, and the button's tooltip names what is on.
TEST_F(EditorTest, TheReminderDialogShowsAndWritesImportantAndUntilDone) {
    auto dlg = open([](clsTask& t) {
        TaskOptions o;
        o.sound = true;
        o.aheadMinutes = 10;
        t.OPTIONS(o);
    });
    const struct {
        const char* name;
        bool important, untilDone;
        int minutes;  // typed into the box
        bool ok;
        std::int16_t kept;  // the task's interval afterwards
    } rows[] = {
        {"both, every 15 minutes", true, true, 15, true, 15},
        {"cancelled: the task keeps them", false, false, 5, false, 15},
        {"repeat off, box value left", false, false, 30, true, 0},
        {"the proposed 5 minutes", false, true, 0, true, 5},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        TaskOptions before = dlg->task().OPTIONS();
        QTimer::singleShot(0, [&] {
            auto* d = dynamic_cast<frmReminder*>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            EXPECT_EQ(d->chkImportant->isChecked(), before.important);
            EXPECT_EQ(d->chkUntilDone->isChecked(), before.untilDoneMinutes > 0);
            EXPECT_EQ(d->txtUntilDone->isEnabled(), before.untilDoneMinutes > 0);
            EXPECT_EQ(d->txtUntilDone->value(), before.untilDoneMinutes > 0
                                                    ? before.untilDoneMinutes
                                                    : TaskOptions::DefaultUntilDoneMinutes);
            d->chkImportant->setChecked(r.important);
            if (d->chkUntilDone->isChecked() != r.untilDone)
                QTest::mouseClick(d->chkUntilDone, Qt::LeftButton, {},
                                  QPoint(5, d->chkUntilDone->height() / 2));
            EXPECT_EQ(d->txtUntilDone->isEnabled(), r.untilDone);
            if (r.minutes > 0) d->txtUntilDone->setValue(r.minutes);
            QTest::mouseClick(r.ok ? d->cmdOK : d->cmdCancel, Qt::LeftButton);
        });
        QTest::mouseClick(dlg->cmdReminder, Qt::LeftButton);
        const TaskOptions after = dlg->task().OPTIONS();
        EXPECT_EQ(after.important, r.ok ? r.important : before.important);
        EXPECT_EQ(after.untilDoneMinutes, r.kept);
        EXPECT_TRUE(after.sound);
        EXPECT_EQ(after.aheadMinutes, 10);
    }
    TaskOptions o = dlg->task().OPTIONS();
    o.important = true;
    dlg->askReminder = [&](const TaskOptions&) { return std::optional<TaskOptions>(o); };
    QTest::mouseClick(dlg->cmdReminder, Qt::LeftButton);
    EXPECT_EQ(dlg->cmdReminder->toolTip(),
              QStringLiteral("Важное; Повторять, пока не отмечу, каждые 5 мин."));
    EXPECT_TRUE(savedFrom(*dlg).OPTIONS().important);
}

// «Разбудить компьютер» shows the task's option and writes it; while it is
// on, the note beside it names what keeps a wake from working, and the
// option is kept all the same.
TEST_F(EditorTest, TheWakeBoxFollowsTheTaskAndNamesWhatIsMissing) {
    struct Row {
        const char* name;
        bool wake;
        QStringList problems;
        QString note;  // empty: hidden
    };
    const Row rows[] = {
        {"off: no note", false, {QStringLiteral("нет программы velmora-wake")}, {}},
        {"on, everything there", true, {}, {}},
        {"on, no helper",
         true,
         {QStringLiteral("нет программы velmora-wake")},
         QStringLiteral("Не разбудит: нет программы velmora-wake")},
        {"on, neither capability nor clock",
         true,
         {QStringLiteral("у velmora-wake нет права CAP_WAKE_ALARM"),
          QStringLiteral("нет часов, которые будят компьютер")},
         QStringLiteral("Не разбудит: у velmora-wake нет права CAP_WAKE_ALARM; нет часов, "
                        "которые будят компьютер")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto dlg = std::make_unique<frmChangeTask>(clock);
        dlg->wakeProblems = [&r] { return r.problems; };
        TaskOptions o;
        o.wake = r.wake;
        dlg->task().OPTIONS(o);
        dlg->RefreshControls();
        dlg->show();
        EXPECT_EQ(dlg->chkWake->isChecked(), r.wake);
        EXPECT_EQ(dlg->lblWake->isVisible(), !r.note.isEmpty());
        if (!r.note.isEmpty()) {
            EXPECT_EQ(dlg->lblWake->text(), r.note);
        }
        QTest::mouseClick(dlg->chkWake, Qt::LeftButton, {}, QPoint(5, dlg->chkWake->height() / 2));
        EXPECT_EQ(dlg->task().OPTIONS().wake, !r.wake);
        // Turned on, the note comes; turned off, it goes.
        EXPECT_EQ(dlg->lblWake->isVisible(), !r.wake && !r.problems.isEmpty());
    }
}

// «Напомнить заранее за» shows the task's warning ahead and writes what is
// typed (0 to 1440 minutes) into it; OK saves it with the task.
TEST_F(EditorTest, TheWarningBoxFollowsTheTaskAndWritesIt) {
    auto dlg = open([](clsTask& t) {
        TaskOptions o;
        o.aheadMinutes = 15;
        o.sound = true;
        t.OPTIONS(o);
    });
    EXPECT_EQ(dlg->txtAhead->value(), 15);
    EXPECT_EQ(dlg->txtAhead->text(), u"15 мин."_qs);
    QTest::sendKeyEvent(QTest::Click, focused(), static_cast<Qt::Key>(u'М'), u"м"_qs,
                        Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dlg->txtAhead->isAncestorOf(focused()) || focused() == dlg->txtAhead; }));
    dlg->txtAhead->selectAll();
    QTest::keyClicks(focused(), "2000");  // beyond a day: the box keeps at most 1440
    EXPECT_LE(dlg->txtAhead->value(), 1440);
    dlg->txtAhead->setValue(45);
    clsTask saved = savedFrom(*dlg);
    EXPECT_EQ(saved.OPTIONS().aheadMinutes, 45);
    EXPECT_TRUE(saved.OPTIONS().sound);  // the other options stay
}

// A skipped firing stays skipped while the schedule still has it; one the
// changed schedule no longer has is cleared at OK.
TEST_F(EditorTest, OkClearsASkipTheChangedScheduleNoLongerHas) {
    const DateTime skipped = DateTime::fromParts(2007, 12, 18, 9, 0, 0);
    const struct {
        const char* name;
        std::function<void(frmChangeTask&)> change;
        bool kept;
    } rows[] = {
        {"nothing changed", [](frmChangeTask&) {}, true},
        {"only the message",
         [](frmChangeTask& d) {
             d.txtText->setFocus();
             type(QStringLiteral(" и папе"));
         },
         true},
        {"another time of day",
         [](frmChangeTask& d) {
             d.txtTime->setFocus();
             type(QStringLiteral("10:00"));
         },
         false},
        {"a weekday task on another day", [](frmChangeTask& d) { click(d.optType[1]); }, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        auto dlg = open([&](clsTask& t) {
            t.TYPE_(TypeDaily);
            t.TIME_(QStringLiteral("09:00"));
            t.CYCL_(CycleOnce);
            t.WDAY_(5);
            TaskOptions o;
            o.skippedFiring = skipped;
            t.OPTIONS(o);
        });
        r.change(*dlg);
        click(dlg->cmdOK);
        ASSERT_TRUE(dlg->OK);
        EXPECT_EQ(savedFrom(*dlg).OPTIONS().skippedFiring,
                  r.kept ? std::optional<DateTime>(skipped) : std::nullopt);
    }
}

// The typing aids put in the separators; they look only at the length.
TEST_F(EditorTest, DateAndTimeSeparatorsAreAppended) {
    auto dlg = open();
    dlg->txtDate->setFocus();
    key(Qt::Key_Delete);  // the focus selected the whole text
    ASSERT_TRUE(dlg->txtDate->text().isEmpty());
    type(QStringLiteral("12052008"));
    EXPECT_EQ(dlg->txtDate->text(), QStringLiteral("12.05.2008"));
    EXPECT_EQ(dlg->task().DATE_(), QStringLiteral("12.05.2008"));
    EXPECT_TRUE(dlg->cmdOK->isEnabled());

    dlg->txtTime->setFocus();
    key(Qt::Key_Delete);
    type(QStringLiteral("0930"));
    EXPECT_EQ(dlg->txtTime->text(), QStringLiteral("09:30"));
    EXPECT_EQ(dlg->task().TIME_(), QStringLiteral("09:30"));
}

TEST_F(EditorTest, BackspaceFromADayAndMonthDigitStopsOnceAtTheDot) {
    auto dlg = open();
    dlg->txtDate->setFocus();
    key(Qt::Key_Delete);
    type(QStringLiteral("120"));
    ASSERT_EQ(dlg->txtDate->text(), QStringLiteral("12.0"));
    const char* after[] = {"12.", "12.", "12", "1", ""};
    for (const char* expected : after) {
        key(Qt::Key_Backspace);
        EXPECT_EQ(dlg->txtDate->text(), QString::fromUtf8(expected));
    }
}

TEST_F(EditorTest, SeparatorGoesToTheEndWhateverTheCaret) {
    auto dlg = open();
    dlg->txtTime->setFocus();
    key(Qt::Key_Delete);
    type(QStringLiteral("5"));
    key(Qt::Key_Home);  // the key up of Home sees one character: nothing yet
    EXPECT_EQ(dlg->txtTime->text(), QStringLiteral("5"));
    type(QStringLiteral("1"));  // armed by Home's key down, appended at its key up
    EXPECT_EQ(dlg->txtTime->text(), QStringLiteral("15:"));
    EXPECT_EQ(dlg->txtTime->cursorPosition(), 3);

    dlg->txtDate->setFocus();
    key(Qt::Key_Delete);
    type(QStringLiteral("3"));
    key(Qt::Key_Left);
    type(QStringLiteral("0"));
    EXPECT_EQ(dlg->txtDate->text(), QStringLiteral("03."));
    EXPECT_EQ(dlg->txtDate->cursorPosition(), 3);
}

TEST_F(EditorTest, FocusSelectsTheWholeText) {
    auto dlg = open();
    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), dlg->txtTime);
    EXPECT_EQ(dlg->txtTime->selectedText(), QStringLiteral("9:30"));
    click(dlg->txtFreq);
    QApplication::processEvents();
    ASSERT_EQ(focused(), dlg->txtFreq);
    EXPECT_EQ(dlg->txtFreq->selectedText(), QStringLiteral("15"));
}

// The interval box read as a number: what OK then allows and what is saved.
TEST_F(EditorTest, IntervalTextDecidesOk) {
    struct Case {
        QString text;
        int saved;
        bool ok;
    };
    const Case cases[] = {
        {QString(), 0, false},
        {QStringLiteral("0"), 0, false},
        {QStringLiteral("-3"), 0, false},
        {QStringLiteral("abc"), 0, false},
        {QStringLiteral("2.5"), 2, true},
        {QStringLiteral("3.5"), 4, true},
        {QStringLiteral("1 5"), 15, true},
        {QStringLiteral("&H1F"), 31, true},
        {QStringLiteral("99999"), 0, false},
    };
    auto dlg = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        dlg->txtFreq->setFocus();
        key(Qt::Key_A, Qt::ControlModifier);
        key(Qt::Key_Delete);
        type(c.text);
        EXPECT_EQ(dlg->txtFreq->text(), c.text);
        EXPECT_EQ(dlg->cmdOK->isEnabled(), c.ok);
        EXPECT_EQ(savedFrom(*dlg).FREQ_(), c.saved);
    }
}

// Switching the type or the repeat mode keeps the texts of the boxes it
// disables; the copy-back saves what the readers yield.
TEST_F(EditorTest, SwitchesSaveWhatTheReadersYield) {
    auto dlg = open();
    click(dlg->optType[2]);
    EXPECT_TRUE(dlg->optType[2]->isChecked());
    EXPECT_FALSE(dlg->txtDate->isEnabled());
    EXPECT_EQ(dlg->txtDate->text(), QStringLiteral("24.12.2007"));
    EXPECT_EQ(savedFrom(*dlg).DATE_(), QStringLiteral("17.12.2007"));

    click(dlg->optType[1]);
    EXPECT_TRUE(dlg->cmbWday->isEnabled());
    EXPECT_TRUE(savedFrom(*dlg).DATE_().isEmpty());
    EXPECT_EQ(savedFrom(*dlg).TYPE_(), TypeOnWeekday);

    click(dlg->optCycl[1]);
    EXPECT_FALSE(dlg->txtFreq->isEnabled());
    EXPECT_EQ(dlg->txtFreq->text(), QStringLiteral("15"));
    EXPECT_EQ(savedFrom(*dlg).FREQ_(), 0);
    EXPECT_EQ(savedFrom(*dlg).CYCL_(), CycleOnce);

    // An unreadable time does not block OK and is saved as 00:00.
    dlg->txtTime->setFocus();
    type(QStringLiteral("99:00"));
    EXPECT_TRUE(dlg->cmdOK->isEnabled());
    click(dlg->cmdOK);
    EXPECT_TRUE(dlg->OK);
    EXPECT_FALSE(dlg->isVisible());
    clsTask saved = savedFrom(*dlg);
    EXPECT_EQ(saved.TIME_(), QStringLiteral("00:00"));
    EXPECT_EQ(saved.TEXT_(), QStringLiteral("Позвонить\r\nмаме"));
    EXPECT_EQ(saved.RUNA_(), QStringLiteral("xterm -e top"));
}

TEST_F(EditorTest, MessageAndProgramAreStoredAsTyped) {
    auto dlg = open([](clsTask& t) { t.TEXT_(QString()); });
    dlg->txtText->setFocus();
    type(QStringLiteral("Чай"));
    key(Qt::Key_Return);  // a line break, not OK
    EXPECT_TRUE(dlg->isVisible());
    type(QStringLiteral("готов"));
    EXPECT_EQ(dlg->task().TEXT_(), QStringLiteral("Чай\r\nготов"));
    // No-break spaces, typed or already in the message, stay what they are.
    const QString nbsp(QChar(0x00A0));
    type(nbsp + QStringLiteral("к 5") + nbsp + QStringLiteral("ч"));
    EXPECT_EQ(dlg->task().TEXT_(), QStringLiteral("Чай\r\nготов") + nbsp + QStringLiteral("к 5") +
                                       nbsp + QStringLiteral("ч"));
    dlg->txtRuna->setFocus();
    dlg->txtRuna->selectAll();
    type(QStringLiteral("/usr/bin/true") + nbsp);
    EXPECT_EQ(dlg->task().RUNA_(), QStringLiteral("/usr/bin/true") + nbsp);

    auto kept = open([&nbsp](clsTask& t) {
        t.TEXT_(QStringLiteral("10") + nbsp + QStringLiteral("км\r\nбег"));
    });
    kept->txtText->setFocus();
    key(Qt::Key_End, Qt::ControlModifier);
    type(QStringLiteral("!"));
    key(Qt::Key_Return, Qt::ShiftModifier);  // a line break of its own inside the paragraph
    type(QStringLiteral("."));
    EXPECT_EQ(kept->task().TEXT_(),
              QStringLiteral("10") + nbsp + QStringLiteral("км\r\nбег!\r\n."));
}

// Weekday box: the keyboard does not type into it; the list does.
TEST_F(EditorTest, WeekdayBoxDiscardsTypedCharacters) {
    auto dlg = open([](clsTask& t) {
        t.TYPE_(TypeOnWeekday);
        t.WDAY_(2);
    });
    dlg->cmbWday->setFocus();
    type(QStringLiteral("Срx1 "));
    key(Qt::Key_Backspace);
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(dlg->cmbWday->currentText(), QStringLiteral("Вторник"));
    EXPECT_EQ(dlg->cmbWday->count(), 7);
}

TEST_F(EditorTest, WeekdayChosenFromTheListIsStoredWhenTheFocusLeaves) {
    auto dlg = open([](clsTask& t) { t.TYPE_(TypeOnWeekday); });
    key(Qt::Key_Tab);
    ASSERT_TRUE(isIn(focused(), dlg->cmbWday));
    ASSERT_TRUE(dlg->cmbWday->currentText().isEmpty());

    key(Qt::Key_Down, Qt::AltModifier);  // opens the list
    QAbstractItemView* list = dlg->cmbWday->view();
    ASSERT_TRUE(list->isVisible());
    const QRect item = list->visualRect(dlg->cmbWday->model()->index(2, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(dlg->cmbWday->currentText(), QStringLiteral("Среда"));
    EXPECT_EQ(dlg->task().WDAY_(), 0);  // only the text so far

    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), dlg->txtFreq);
    EXPECT_EQ(dlg->task().WDAY_(), 3);
}

TEST_F(EditorTest, WeekdayTextWithoutANameKeepsTheFocus) {
    auto dlg = open([](clsTask& t) { t.TYPE_(TypeOnWeekday); });
    key(Qt::Key_Tab);
    ASSERT_TRUE(isIn(focused(), dlg->cmbWday));
    // The empty text names no weekday: neither Tab nor a click takes the focus away.
    key(Qt::Key_Tab);
    EXPECT_TRUE(isIn(focused(), dlg->cmbWday));
    click(dlg->optType[2]);
    EXPECT_TRUE(isIn(focused(), dlg->cmbWday));
    EXPECT_TRUE(dlg->optType[1]->isChecked());
    EXPECT_EQ(dlg->task().TYPE_(), TypeOnWeekday);
    // Nor do OK and Enter, though OK is available.
    ASSERT_TRUE(dlg->cmdOK->isEnabled());
    click(dlg->cmdOK);
    key(Qt::Key_Return);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(dlg->OK);
    EXPECT_EQ(dlg->task().WDAY_(), 0);

    // A name edited with Delete is no name either.
    dlg->cmbWday->setCurrentIndex(4);
    key(Qt::Key_Home);
    key(Qt::Key_Delete);
    EXPECT_EQ(dlg->cmbWday->currentText(), QStringLiteral("ятница"));
    key(Qt::Key_Tab);
    EXPECT_TRUE(isIn(focused(), dlg->cmbWday));
    EXPECT_EQ(dlg->task().WDAY_(), 0);

    // Esc always ends the dialog.
    key(Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_FALSE(dlg->OK);
}

TEST_F(EditorTest, EnterInTheWeekdayBoxStoresTheChosenName) {
    auto dlg = open([](clsTask& t) { t.TYPE_(TypeOnWeekday); });
    key(Qt::Key_Tab);
    ASSERT_TRUE(isIn(focused(), dlg->cmbWday));
    key(Qt::Key_Down);  // the next name of the list
    ASSERT_EQ(dlg->cmbWday->currentText(), QStringLiteral("Понедельник"));
    key(Qt::Key_Return);
    EXPECT_TRUE(dlg->OK);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(savedFrom(*dlg).WDAY_(), 1);
}

// However the focus leaves the weekday box after a name was chosen there, OK
// saves the weekday the box shows; a text that names no weekday is refused
// as the lookup refuses it, with the focus back in the box.
TEST_F(EditorTest, OkSavesTheWeekdayShownHoweverTheFocusLeft) {
    using Way = std::function<void(frmChangeTask&)>;
    auto clickOption = [](std::size_t i) { return [i](frmChangeTask& d) { click(d.optType[i]); }; };
    auto slideOff = [](auto pick) {
        return [pick](frmChangeTask& d) {
            QWidget* w = pick(d);
            QTest::mousePress(w, Qt::LeftButton);
            QTest::mouseMove(w, QPoint(-20, -20));
            QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(-20, -20));
        };
    };
    // Another window takes the activation; the click on OK comes while the
    // dialog is not active (or after it is active again).
    auto deactivated = [](bool back) {
        return [back](frmChangeTask& d) {
            QWidget other;
            other.setGeometry(600, 0, 100, 100);
            other.show();
            other.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
            ASSERT_FALSE(d.isActiveWindow());
            if (back) {
                d.activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
            } else {
                click(d.cmdOK);
            }
        };
    };
    struct Case {
        const char* name;
        Way leave;
        bool cancels;  // the way itself ends the dialog like Cancel
    };
    const Case cases[] = {
        {"Tab", [](frmChangeTask&) { key(Qt::Key_Tab); }, false},
        {"Backtab", [](frmChangeTask&) { key(Qt::Key_Backtab); }, false},
        {"click on the date box (disabled)", [](frmChangeTask& d) { click(d.txtDate); }, false},
        {"click on the time box", [](frmChangeTask& d) { click(d.txtTime); }, false},
        {"click on the interval box", [](frmChangeTask& d) { click(d.txtFreq); }, false},
        {"click on the message box", [](frmChangeTask& d) { click(d.txtText->viewport()); }, false},
        {"click on the program box", [](frmChangeTask& d) { click(d.txtRuna); }, false},
        {"click on once", [](frmChangeTask& d) { click(d.optCycl[1]); }, false},
        {"click on periodic", [](frmChangeTask& d) { click(d.optCycl[0]); }, false},
        {"click on on-date", clickOption(0), false},
        {"click on on-weekdays", clickOption(1), false},
        {"click on daily", clickOption(2), false},
        {"click on from-date", clickOption(3), false},
        {"click on OK", [](frmChangeTask& d) { click(d.cmdOK); }, false},
        {"click on Cancel", [](frmChangeTask& d) { click(d.cmdCancel); }, true},
        {"Enter", [](frmChangeTask&) { key(Qt::Key_Return); }, false},
        {"press on Cancel, slide off", slideOff([](frmChangeTask& d) { return d.cmdCancel; }),
         false},
        {"press on OK, slide off", slideOff([](frmChangeTask& d) { return d.cmdOK; }), false},
        {"press on daily, slide off", slideOff([](frmChangeTask& d) { return d.optType[2]; }),
         false},
        {"the window loses activation, OK clicked", deactivated(false), false},
        {"the window loses activation and gets it back", deactivated(true), false},
    };
    for (const bool aName : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << (aName ? ", a name" : ", no name"));
            auto dlg = open([](clsTask& t) {
                t.TYPE_(TypeOnWeekday);
                t.WDAY_(2);
            });
            dlg->cmbWday->setFocus();
            ASSERT_TRUE(isIn(focused(), dlg->cmbWday));
            dlg->cmbWday->setCurrentIndex(4);  // chosen from the list
            if (!aName) {
                key(Qt::Key_Home);
                key(Qt::Key_Delete);
            }
            const QString shown = dlg->cmbWday->currentText();
            ASSERT_EQ(shown, aName ? QStringLiteral("Пятница") : QStringLiteral("ятница"));

            c.leave(*dlg);
            if (c.cancels) {
                EXPECT_FALSE(dlg->isVisible());
                EXPECT_FALSE(dlg->OK);
                continue;
            }
            // A type switched away is switched back before OK.
            if (dlg->isVisible() && !dlg->optType[1]->isChecked()) click(dlg->optType[1]);
            if (dlg->isVisible()) click(dlg->cmdOK);
            EXPECT_EQ(dlg->cmbWday->currentText(), shown);
            if (aName) {
                EXPECT_TRUE(dlg->OK);
                EXPECT_FALSE(dlg->isVisible());
                clsTask saved = savedFrom(*dlg);
                EXPECT_EQ(saved.TYPE_(), TypeOnWeekday);
                EXPECT_EQ(saved.WDAYasString(), shown);
            } else {
                EXPECT_FALSE(dlg->OK);
                EXPECT_TRUE(dlg->isVisible());
                EXPECT_TRUE(isIn(dlg->focusWidget(), dlg->cmbWday));
                EXPECT_TRUE(dlg->optType[1]->isChecked());
            }
        }
    }
}

TEST_F(EditorTest, EnterAndEsc) {
    {
        SCOPED_TRACE("Enter with OK available");
        auto dlg = open();
        dlg->txtRuna->setFocus();
        key(Qt::Key_Return);
        EXPECT_TRUE(dlg->OK);
        EXPECT_FALSE(dlg->isVisible());
    }
    {
        SCOPED_TRACE("Enter with OK unavailable");
        auto dlg = open([](clsTask& t) { t.DATE_(QString()); });
        ASSERT_FALSE(dlg->cmdOK->isEnabled());
        key(Qt::Key_Return);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_FALSE(dlg->OK);
    }
    {
        SCOPED_TRACE("Esc");
        auto dlg = open();
        dlg->txtFreq->setFocus();
        type(QStringLiteral("30"));
        key(Qt::Key_Escape);
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_FALSE(dlg->OK);
    }
}

// The caller's modal wait ends with the dialog's OK button.
TEST_F(EditorTest, ModalRunEndsWithOk) {
    frmChangeTask dlg(clock);
    clsTask source(clock);
    sampleTask(source);
    dlg.task().CopyInfoFrom(source);
    dlg.RefreshControls();
    const int answered =
        testing::withModal<frmChangeTask>([&] { dlg.exec(); },
                                          [&](frmChangeTask& modal) {
                                              EXPECT_EQ(&modal, &dlg);
                                              QTest::mouseClick(modal.cmdOK, Qt::LeftButton);
                                          });
    EXPECT_EQ(answered, 1);
    EXPECT_TRUE(dlg.OK);
    EXPECT_FALSE(dlg.isVisible());
}

// What a screen reader says of each control (Qt's accessible interfaces, no
// bus) and the label it reads with a box. The weekday box is named after the
// weekday it shows, so its label's relation is what names it.
TEST_F(EditorTest, ScreenReaderNamesAndLabels) {
    auto dlg = open([](clsTask& t) {
        t.TYPE_(TypeOnWeekday);
        t.WDAY_(3);
    });
    const struct {
        QWidget* control;
        const char* name;
        QLabel* label;
    } table[] = {
        {dlg->fraWhen, "Дата и время", nullptr},
        {dlg->txtDate, "Дата", dlg->lblDate},
        {dlg->txtTime, "Время", dlg->lblTime},
        {dlg->cmbWday, nullptr, dlg->lblWday},
        {dlg->fraCycl, "Повторять", nullptr},
        {dlg->optCycl[1], "Один раз", nullptr},
        {dlg->optCycl[0], "Постоянно, интервал (мин):", nullptr},
        {dlg->txtFreq, "Интервал, минут", nullptr},
        {dlg->fraActions, "Действия", nullptr},
        {dlg->txtText, "Сообщение", dlg->lblText},
        {dlg->txtRuna, "Программа", dlg->lblRuna},
        {dlg->fraType, "Тип", nullptr},
        {dlg->optType[0], "В определенную дату", nullptr},
        {dlg->optType[1], "По определенным дням недели", nullptr},
        {dlg->optType[2], "Каждый день", nullptr},
        {dlg->optType[3], "Начиная с даты", nullptr},
        {dlg->optType[4], "По правилу", nullptr},
        {dlg->cmdRule, "Правило повторения", nullptr},
        {dlg->cmdOK, "OK", nullptr},
        {dlg->cmdCancel, "Отмена", nullptr},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.control->objectName().toStdString() + " " + (row.name ? row.name : ""));
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(row.control);
        ASSERT_NE(a, nullptr);
        if (row.name) {
            EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(row.name));
        }
        if (!row.label) continue;
        QList<QObject*> labels;  // the frame labels a box too
        for (const auto& [label, relation] : a->relations(QAccessible::Label))
            labels << label->object();
        EXPECT_TRUE(labels.contains(row.label));
    }
    EXPECT_EQ(dlg->cmbWday->currentText(), u"Среда"_qs);  // what Qt names the box after
}

// Alt and a letter, in this order, and where the focus then is: a label's
// letter leads to its box, an option's presses it, a frame's goes to its
// selected option or its first box. Each step moves the focus elsewhere.
TEST_F(EditorTest, MnemonicsMoveTheFocus) {
    auto dlg = open();      // on a date, every 15 minutes
    int reminderAsked = 0;  // Alt+Ж presses «Важное, повтор…»
    dlg->askReminder = [&](const TaskOptions&) {
        ++reminderAsked;
        return std::optional<TaskOptions>();
    };
    const struct {
        char16_t letter;
        QWidget* target;
    } steps[] = {
        {u'Е', dlg->txtText},    {u'Д', dlg->txtDate},    {u'З', dlg->txtRuna},
        {u'В', dlg->txtTime},    {u'С', dlg->txtText},    {u'Т', dlg->optType[0]},
        {u'П', dlg->optCycl[0]}, {u'О', dlg->optCycl[1]}, {u'И', dlg->optCycl[0]},
        {u'К', dlg->optType[2]}, {u'А', dlg->optType[3]}, {u'У', dlg->optType[4]},
        {u'М', dlg->txtAhead},   {u'Р', dlg->optType[0]}, {u'Л', dlg->optType[1]},
        {u'Н', dlg->cmbWday},
    };
    ASSERT_EQ(focused(), dlg->txtDate);
    for (const auto& step : steps) {
        const QChar upper(step.letter);
        SCOPED_TRACE(QString(upper).toStdString());
        QTest::sendKeyEvent(QTest::Click, focused(), static_cast<Qt::Key>(upper.unicode()),
                            QString(upper.toLower()), Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return focused() == step.target || step.target->isAncestorOf(focused());
        })) << (focused() ? focused()->objectName().toStdString() : "none");
        // An option is pressed a moment after it takes the focus.
        if (auto* option = qobject_cast<QRadioButton*>(step.target)) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return option->isChecked(); }));
        }
    }
    // The options were pressed: the last one made the weekday box available.
    EXPECT_EQ(dlg->task().TYPE_(), TypeOnWeekday);
    // A button's letter presses it where the focus is.
    QTest::sendKeyEvent(QTest::Click, focused(), static_cast<Qt::Key>(QChar(u'Ж').unicode()),
                        QString(QChar(u'ж')), Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return reminderAsked == 1; }));
    EXPECT_EQ(dlg->task().CYCL_(), CyclePeriodic);
}

// One letter each: no two captions of the dialog share a mnemonic, every
// label, option and titled frame has one, and OK and Отмена have none (Enter
// and Esc are theirs).
TEST_F(EditorTest, MnemonicsDoNotClash) {
    auto dlg = open();
    QMap<QString, QString> owner;  // the letter, the caption that has it
    auto take = [&](const QString& caption, bool wanted) {
        SCOPED_TRACE(caption.toStdString());
        const QKeySequence mnemonic = QKeySequence::mnemonic(caption);
        ASSERT_EQ(!mnemonic.isEmpty(), wanted);
        if (mnemonic.isEmpty()) return;
        const QString key = mnemonic.toString();
        EXPECT_FALSE(owner.contains(key)) << owner.value(key).toStdString();
        owner.insert(key, caption);
    };
    // The wake note and the held program's reason are no captions.
    for (QLabel* l : dlg->findChildren<QLabel*>())
        if (l != dlg->lblWake && l != dlg->lblHeld) take(l->text(), true);
    for (QRadioButton* o : dlg->findChildren<QRadioButton*>()) take(o->text(), true);
    for (QGroupBox* f : dlg->findChildren<QGroupBox*>())
        if (!f->title().isEmpty()) take(f->title(), true);
    // A check box may do without one (no letter of «Со звуком» is free).
    for (QCheckBox* c : dlg->findChildren<QCheckBox*>())
        if (!QKeySequence::mnemonic(c->text()).isEmpty()) take(c->text(), true);
    take(dlg->cmdOK->text(), false);
    take(dlg->cmdCancel->text(), false);
    take(dlg->cmdRule->text(), false);  // reached by Tab after its option
    take(dlg->cmdReminder->text(), true);
    take(dlg->cmdAllow->text(), true);
}

// The rule option: a task with a rule opens on it; the rule dialog's OK makes
// the task a from-date task with the rule; another type drops the rule and
// choosing the option again brings the same rule back. Keyboard only: Alt+У,
// then Tab reaches the rule button.
TEST_F(EditorTest, RuleOptionAndItsDialog) {
    {
        SCOPED_TRACE("a new rule by keyboard");
        auto dlg = open();
        QTest::sendKeyEvent(QTest::Click, focused(), static_cast<Qt::Key>(u'У'), u"у"_qs,
                            Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->optType[4]->isChecked(); }));
        EXPECT_TRUE(dlg->txtDate->isEnabled());
        EXPECT_FALSE(dlg->cmbWday->isEnabled());
        EXPECT_FALSE(dlg->cmdOK->isEnabled());  // no rule yet
        key(Qt::Key_Tab);
        ASSERT_EQ(focused(), dlg->cmdRule);
        const int answered = testing::withModal<frmRepeat>(
            [&] { key(Qt::Key_Space); },
            [](frmRepeat& rule) {
                // The start is the task's date: Monday 24.12.2007.
                EXPECT_EQ(rule.txtRule->text(), u"FREQ=WEEKLY;BYDAY=MO"_qs);
                rule.chkWeekday[2]->click();
                rule.cmdOK->click();
            });
        EXPECT_EQ(answered, 1);
        EXPECT_TRUE(dlg->cmdOK->isEnabled());
        dlg->cmdOK->click();
        clsTask saved = savedFrom(*dlg);
        EXPECT_EQ(saved.TYPE_(), TypeFromDate);
        EXPECT_EQ(saved.RULE_(), u"FREQ=WEEKLY;BYDAY=MO,WE"_qs);
        EXPECT_EQ(saved.DATE_(), u"24.12.2007"_qs);
    }
    {
        SCOPED_TRACE("a command-line rule kept unchanged");
        const QString typed = u"FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1"_qs;
        auto dlg = open([&](clsTask& t) {
            t.TYPE_(TypeFromDate);
            t.setRule(typed, u"20080131"_qs);
        });
        EXPECT_TRUE(dlg->optType[4]->isChecked());
        EXPECT_TRUE(dlg->cmdRule->isEnabled());
        const int answered =
            testing::withModal<frmRepeat>([&] { dlg->cmdRule->click(); },
                                          [&](frmRepeat& rule) {
                                              EXPECT_FALSE(rule.controlsShowRule());
                                              EXPECT_EQ(rule.txtRule->text(), typed);
                                              rule.cmdOK->click();
                                          });
        EXPECT_EQ(answered, 1);
        click(dlg->optType[2]);  // another type drops the rule ...
        EXPECT_FALSE(savedFrom(*dlg).hasRule());
        EXPECT_FALSE(dlg->cmdRule->isEnabled());
        click(dlg->optType[4]);  // ... and the option brings it back
        dlg->cmdOK->click();
        clsTask saved = savedFrom(*dlg);
        EXPECT_EQ(saved.TYPE_(), TypeFromDate);
        EXPECT_EQ(saved.RULE_(), typed);
        EXPECT_EQ(saved.EXDATE_(), u"20080131"_qs);
    }
    {
        SCOPED_TRACE("the rule dialog's Cancel changes nothing");
        auto dlg = open([](clsTask& t) {
            t.TYPE_(TypeFromDate);
            t.setRule(u"FREQ=DAILY"_qs, QString());
        });
        testing::withModal<frmRepeat>([&] { dlg->cmdRule->click(); },
                                      [](frmRepeat& rule) {
                                          rule.spnInterval->setValue(3);
                                          rule.cmdCancel->click();
                                      });
        EXPECT_EQ(savedFrom(*dlg).RULE_(), u"FREQ=DAILY"_qs);
    }
}

// A program that came from the calendar server and is held: the line shows
// it greyed with the reason under the frames, OK keeps it held (nothing in
// the task's program line), and «Разрешить запуск на этом компьютере» (Alt+Ш,
// or Tab after «Разбудить компьютер») puts it into the line for OK to save.
TEST_F(EditorTest, AHeldProgramIsShownGreyedUntilAllowed) {
    const QString program = u"notify-send 'с сервера'"_qs;
    const auto held = [&](clsTask& t) {
        t.RUNA_(QString());
        t.heldProgram(program);
    };
    {
        SCOPED_TRACE("OK without allowing");
        auto dlg = open(held);
        EXPECT_EQ(dlg->txtRuna->text(), program);
        EXPECT_FALSE(dlg->txtRuna->isEnabled());
        EXPECT_TRUE(dlg->lblHeld->isVisible());
        EXPECT_TRUE(dlg->lblHeld->text().contains(u"не запускается на этом компьютере"_qs));
        EXPECT_TRUE(dlg->cmdAllow->isVisible());
        EXPECT_TRUE(dlg->cmdAllow->isEnabled());
        dlg->cmdOK->click();
        clsTask saved = savedFrom(*dlg);
        EXPECT_TRUE(saved.RUNA_().isEmpty());
        EXPECT_EQ(saved.heldProgram(), program);
    }
    {
        SCOPED_TRACE("allowed by Alt+Ш, then OK");
        auto dlg = open(held);
        QTest::sendKeyEvent(QTest::Click, focused(), static_cast<Qt::Key>(u'Ш'), u"ш"_qs,
                            Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->txtRuna->isEnabled(); }));
        EXPECT_EQ(focused(), dlg->txtRuna);
        EXPECT_FALSE(dlg->cmdAllow->isEnabled());
        EXPECT_TRUE(dlg->lblHeld->text().contains(u"разрешён"_qs));
        EXPECT_EQ(dlg->txtRuna->text(), program);
        dlg->cmdOK->click();
        clsTask saved = savedFrom(*dlg);
        EXPECT_EQ(saved.RUNA_(), program);
        EXPECT_TRUE(saved.heldProgram().isEmpty());
    }
    {
        SCOPED_TRACE("allowed by Tab and Space, then Cancel");
        auto dlg = open([&](clsTask& t) {
            held(t);
            t.TYPE_(TypeDaily);
        });
        ASSERT_EQ(focused(), dlg->txtTime);
        std::vector<QWidget*> seen;
        for (int i = 0; i < 10 && focused() != dlg->cmdAllow; ++i) {
            key(Qt::Key_Tab);
            seen.push_back(focused());
        }
        // The greyed line is passed over; the button comes before OK.
        const std::vector<QWidget*> expected = {dlg->txtFreq,    dlg->txtText,     dlg->chkSound,
                                                dlg->txtAhead,   dlg->cmdReminder, dlg->optCycl[0],
                                                dlg->optType[2], dlg->chkWake,     dlg->cmdAllow};
        EXPECT_EQ(seen, expected);
        key(Qt::Key_Space);
        EXPECT_EQ(dlg->task().RUNA_(), program);
        key(Qt::Key_Escape);
        EXPECT_FALSE(dlg->OK);
    }
    {
        SCOPED_TRACE("a task of this machine");
        auto dlg = open();
        EXPECT_TRUE(dlg->txtRuna->isEnabled());
        EXPECT_FALSE(dlg->lblHeld->isVisible());
        EXPECT_FALSE(dlg->cmdAllow->isVisible());
    }
}

// The held program's strip under the frames: the dialog grows by it, the
// grid above keeps its places, and nothing overlaps or is cut.
TEST_F(EditorTest, TheHeldProgramsStripFitsUnderTheFrames) {
    auto plain = open();
    auto dlg = open([](clsTask& t) {
        t.RUNA_(QString());
        t.heldProgram(u"xterm -e top"_qs);
    });
    EXPECT_EQ(plain->size(), QSize(562, 279));
    EXPECT_EQ(dlg->width(), plain->width());
    EXPECT_GT(dlg->height(), plain->height());
    EXPECT_EQ(dlg->minimumSize(), dlg->maximumSize());
    EXPECT_EQ(dlg->fraActions->geometry(), plain->fraActions->geometry());
    EXPECT_EQ(dlg->txtRuna->geometry(), plain->txtRuna->geometry());
    // The strip and the buttons' row stand apart from every control that
    // shows (the grid's frames touch each other as drawn), inside the dialog.
    std::vector<QWidget*> shown;
    for (QWidget* w : dlg->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisible()) shown.push_back(w);
    for (QWidget* w : {static_cast<QWidget*>(dlg->lblHeld), static_cast<QWidget*>(dlg->cmdAllow),
                       static_cast<QWidget*>(dlg->cmdOK), static_cast<QWidget*>(dlg->cmdCancel)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(dlg->rect().contains(w->geometry()));
        for (QWidget* other : shown) {
            if (other == w) continue;
            EXPECT_FALSE(w->geometry().intersects(other->geometry()))
                << other->metaObject()->className() << " " << other->objectName().toStdString();
        }
    }
    EXPECT_TRUE(std::find(shown.begin(), shown.end(), dlg->lblHeld) != shown.end());
    EXPECT_LE(dlg->cmdAllow->sizeHint().width(), dlg->cmdAllow->width());
    EXPECT_LE(dlg->lblHeld->heightForWidth(dlg->lblHeld->width()), dlg->lblHeld->height());
    EXPECT_LE(dlg->cmdAllow->geometry().bottom(), dlg->height() - 1);
    EXPECT_EQ(dlg->cmdOK->y(), dlg->cmdAllow->y());
}

}  // namespace
}  // namespace velmora
