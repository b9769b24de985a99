// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/frmrepeat.h"

#include "fakes.h"
#include "platform/clockgaps.h"
#include "qtprinters.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <functional>
#include <memory>

namespace velmora {
namespace {

using testing::ManualClock;

// Monday 4 January 2027, 10:00: the task's first occurrence.
const DateTime Start = DateTime::fromParts(2027, 1, 4, 10, 0, 0);

// Each test opens its own dialogs on a fixed clock without clock gaps, works the public controls
// directly and checks what the dialog shows or gives back. The clock stands three days before
// Start, so the first occurrence is still ahead.
class RepeatDialogTest : public ::testing::Test {
  protected:
    // The dialog is really shown, not only loaded: isVisible() of a child is true only inside a
    // shown window, and the check of the exceptions note depends on that.
    std::unique_ptr<frmRepeat> open(const QString& rule, const QString& exceptions = {},
                                    DateTime start = Start) {
        auto dlg = std::make_unique<frmRepeat>(clock, gaps);
        dlg->Form_Load(rule, exceptions, start);
        dlg->show();
        return dlg;
    }
    // A choice in a box as the user makes it.
    static void choose(QComboBox* box, int index) {
        // setCurrentIndex() alone emits currentIndexChanged but not activated, which Qt keeps for
        // a user's choice, so that signal is sent by hand, even when index was already the current
        // one.
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // What the controls show, for comparing two dialogs.
    static QStringList shown(const frmRepeat& d) {
        // One flat list in a fixed order, so a mismatch prints both sides. Controls that the rule
        // does not use are listed too: a reopened dialog must agree even on the count of a rule
        // without COUNT. Exceptions, rule text and words are left out.
        QStringList s{QString::number(d.cmbFreq->currentIndex()), d.spnInterval->text(),
                      d.lblInterval->text(), d.lblUnit->text()};
        for (QCheckBox* c : d.chkWeekday) s << QString::number(c->isChecked());
        for (QRadioButton* o : d.optMonthDay) s << QString::number(o->isChecked());
        s << d.spnDayNumber->text() << d.cmbPosition->currentText()
          << d.cmbPositionWeekday->currentText() << d.cmbMonth->currentText();
        for (QRadioButton* o : d.optEnd) s << QString::number(o->isChecked());
        s << d.txtUntil->text() << d.spnCount->text();
        return s;
    }

    ManualClock clock{DateTime::fromParts(2027, 1, 1, 12, 0, 0)};
    NoClockGaps gaps;
};

// Each control, from a new rule (weekly on the start's Monday): the rule it
// makes, its words, and a dialog opened on that rule shows the same controls
// and gives back the same text on OK.
TEST_F(RepeatDialogTest, EachControlsRuleAndWordsRoundTrip) {
    // Every change starts from a weekly rule with Monday checked, and weekdays count from 0 for
    // Monday: a click on chkWeekday[2] alone gives BYDAY=MO,WE. A click toggles, so chkWeekday[0]
    // takes Monday away. The words are only the beginning of the expected text.
    const struct {
        const char* what;
        std::function<void(frmRepeat&)> change;
        const char* rule;
        const char* words;
    } cases[] = {
        {"weekly start", [](frmRepeat& d) { d.chkWeekday[2]->click(); }, "FREQ=WEEKLY;BYDAY=MO,WE",
         "По понедельникам и средам"},
        {"interval",
         [](frmRepeat& d) {
             d.chkWeekday[2]->click();
             d.spnInterval->setValue(2);
         },
         "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE", "Каждые 2 недели по понедельникам и средам"},
        {"weekday off",
         [](frmRepeat& d) {
             d.chkWeekday[0]->click();
             d.chkWeekday[3]->click();
         },
         "FREQ=WEEKLY;BYDAY=TH", "По четвергам"},
        {"days",
         [](frmRepeat& d) {
             // Monday has to be cleared, since a daily rule keeps the checked weekdays as BYDAY,
             // as the next row shows; with none checked the part is left out.
             d.chkWeekday[0]->click();
             choose(d.cmbFreq, 0);
             d.spnInterval->setValue(3);
         },
         "FREQ=DAILY;INTERVAL=3", "Каждые 3 дня"},
        {"days on weekdays",
         [](frmRepeat& d) {
             choose(d.cmbFreq, 0);
             for (int i = 1; i < 5; ++i) d.chkWeekday[static_cast<std::size_t>(i)]->click();
         },
         "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR", "По будням"},
        {"month day number",
         [](frmRepeat& d) {
             choose(d.cmbFreq, 2);
             d.spnDayNumber->setValue(15);
         },
         "FREQ=MONTHLY;BYMONTHDAY=15", "Ежемесячно, 15-го числа"},
        {"last day",
         [](frmRepeat& d) {
             choose(d.cmbFreq, 2);
             d.optMonthDay[1]->click();
         },
         "FREQ=MONTHLY;BYMONTHDAY=-1", "Ежемесячно, в последний день"},
        {"n-th weekday",
         [](frmRepeat& d) {
             choose(d.cmbFreq, 2);
             d.optMonthDay[2]->click();
             choose(d.cmbPosition, 1);
             choose(d.cmbPositionWeekday, 1);
         },
         "FREQ=MONTHLY;BYDAY=2TU", "Ежемесячно, во второй вторник"},
        {"last weekday",
         [](frmRepeat& d) {
             choose(d.cmbFreq, 2);
             d.optMonthDay[2]->click();
             // Position 5 does not follow the index as 1 did for 2TU: it gives -1, counted from
             // the month's end, and with weekday 4, Friday, -1FR.
             choose(d.cmbPosition, 5);
             choose(d.cmbPositionWeekday, 4);
         },
         "FREQ=MONTHLY;BYDAY=-1FR", "Ежемесячно, в последнюю пятницу"},
        {"year's month",
         [](frmRepeat& d) {
             choose(d.cmbFreq, 3);
             // Index 2 is March: the box counts months from 0, BYMONTH from 1.
             choose(d.cmbMonth, 2);
             d.spnDayNumber->setValue(8);
         },
         "FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=8", "Ежегодно, 8 марта"},
        {"until",
         [](frmRepeat& d) {
             d.optEnd[1]->click();
             d.txtUntil->setText(QStringLiteral("30.05.2027"));
         },
         "FREQ=WEEKLY;BYDAY=MO;UNTIL=20270530", "По понедельникам, до 30.05.2027"},
        {"count",
         [](frmRepeat& d) {
             d.optEnd[2]->click();
             d.spnCount->setValue(10);
         },
         "FREQ=WEEKLY;BYDAY=MO;COUNT=10", "По понедельникам, 10 раз"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto dlg = open(QString());
        c.change(*dlg);
        EXPECT_EQ(dlg->txtRule->text(), QString::fromUtf8(c.rule));
        EXPECT_TRUE(dlg->lblWords->text().startsWith(QString::fromUtf8(c.words)))
            << dlg->lblWords->text().toStdString();
        // click() on a disabled button does nothing, so going on would only add misleading
        // failures. The assertion ends the whole test, later rows included.
        ASSERT_TRUE(dlg->cmdOK->isEnabled());
        dlg->cmdOK->click();
        EXPECT_TRUE(dlg->OK);
        EXPECT_EQ(dlg->ruleText(), QString::fromUtf8(c.rule));

        // The second dialog gets only the rule text and the same start, so a part read back
        // wrongly shows up in its controls or in its own text after OK. The first is still owned
        // by dlg, so its controls can be compared.
        auto again = open(dlg->ruleText());
        EXPECT_TRUE(again->controlsShowRule());
        EXPECT_EQ(shown(*again), shown(*dlg));
        again->cmdOK->click();
        EXPECT_EQ(again->ruleText(), QString::fromUtf8(c.rule));
    }
}

TEST_F(RepeatDialogTest, IntervalWordsAgreeWithTheNumber) {
    auto dlg = open(QStringLiteral("FREQ=WEEKLY;BYDAY=MO"));
    // Russian agreement follows the last digits, not the size: 1 and 21 take the singular, 2 the
    // form for a few, 5 the plural, and 11 the plural too although it ends in 1. «Каждую» agrees
    // with the feminine «неделю».
    const struct {
        int n;
        const char* every;
        const char* unit;
    } cases[] = {{1, "&Каждую", "неделю"},
                 {2, "&Каждые", "недели"},
                 {5, "&Каждые", "недель"},
                 {11, "&Каждые", "недель"},
                 {21, "&Каждую", "неделю"}};
    for (const auto& c : cases) {
        dlg->spnInterval->setValue(c.n);
        EXPECT_EQ(dlg->lblInterval->text(), QString::fromUtf8(c.every)) << c.n;
        EXPECT_EQ(dlg->lblUnit->text(), QString::fromUtf8(c.unit)) << c.n;
    }
    // The interval stays at 21 from the last row, so only the unit changes; «год» is masculine,
    // which turns «Каждую» into «Каждый».
    choose(dlg->cmbFreq, 3);
    EXPECT_EQ(dlg->lblUnit->text(), u"год"_qs);  // 21 years
    EXPECT_EQ(dlg->lblInterval->text(), u"&Каждый"_qs);
}

// An exception text that is no list of dates is not dropped silently: the
// dialog says so; a list of dates says nothing.
TEST_F(RepeatDialogTest, AnExceptionTextThatIsNoListOfDatesIsSaid) {
    // The third row is a real date, but written as a user types it and not in the eight digits of
    // the list; the fourth has eight digits but names 30 February. An empty text is an empty list
    // and needs no note.
    const struct {
        const char* exceptions;
        const char* note;  // "" for none
    } rows[] = {
        {"20270308,20270501", ""},
        {"", ""},
        {"08.03.2027", "Исключения задачи «08.03.2027» — не список дат"},
        {"20270230", "Исключения задачи «20270230» — не список дат"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.exceptions);
        auto dlg = open(QStringLiteral("FREQ=WEEKLY;BYDAY=MO"), QString::fromUtf8(r.exceptions));
        EXPECT_EQ(dlg->lblExceptionsNote->isVisible(), *r.note != 0);
        if (*r.note)
            EXPECT_TRUE(dlg->lblExceptionsNote->text().startsWith(QString::fromUtf8(r.note)))
                << dlg->lblExceptionsNote->text().toStdString();
        else
            EXPECT_TRUE(dlg->lblExceptionsNote->text().isEmpty());
    }
}

// A rule typed on the command line that the controls cannot show: its text
// and words are shown, OK gives it back as it was, exceptions included; a
// change of a control of the rule replaces it.
TEST_F(RepeatDialogTest, RuleTheControlsCannotShowIsKeptUnchanged) {
    // The first four have parts without a control: a position within a set of weekdays, two month
    // days, a week number, a week start.
    const char* const kept[] = {
        "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1",
        "FREQ=MONTHLY;BYMONTHDAY=1,15",
        "FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO",
        "FREQ=WEEKLY;BYDAY=MO;WKST=SU",
        "freq=yearly",  // shown, but kept as typed
    };
    for (const char* rule : kept) {
        SCOPED_TRACE(rule);
        const QString text = QString::fromUtf8(rule);
        auto dlg = open(text, QStringLiteral("20270308"));
        EXPECT_EQ(dlg->txtRule->text(), text);
        EXPECT_FALSE(dlg->lblWords->text().isEmpty());
        ASSERT_TRUE(dlg->cmdOK->isEnabled());
        dlg->cmdOK->click();
        EXPECT_EQ(dlg->ruleText(), text);
        EXPECT_EQ(dlg->exceptionDatesText(), u"20270308"_qs);
    }
    auto dlg = open(QStringLiteral("FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1"));
    EXPECT_FALSE(dlg->controlsShowRule());
    EXPECT_TRUE(dlg->lblWords->text().startsWith(u"Ежемесячно, в последний будний день"_qs));
    // An exception alone keeps the rule.
    dlg->txtException->setText(QStringLiteral("01.02.2027"));
    dlg->cmdAddException->click();
    EXPECT_EQ(dlg->txtRule->text(), u"FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1"_qs);
    // The controls could not take over the loaded rule, so they still stand at a new rule's weekly
    // Monday. The first change therefore gives a weekly rule with nothing of the monthly one,
    // while the exception added before stays, as it is kept apart from the rule.
    dlg->spnInterval->setValue(2);
    EXPECT_TRUE(dlg->controlsShowRule());
    EXPECT_EQ(dlg->txtRule->text(), u"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO"_qs);
    dlg->cmdOK->click();
    EXPECT_EQ(dlg->ruleText(), u"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO"_qs);
    EXPECT_EQ(dlg->exceptionDatesText(), u"20270201"_qs);
}

TEST_F(RepeatDialogTest, ListsTheNextFiveFiringsWithoutExceptionsAndWarns) {
    // From January on, the months with a 31st are January, March, May, July, August and October.
    // March is an exception and does not count towards the five, so the list reaches October.
    auto dlg = open(QStringLiteral("FREQ=MONTHLY;BYMONTHDAY=31"), QStringLiteral("20270331"),
                    DateTime::fromParts(2027, 1, 31, 9, 15, 0));
    EXPECT_EQ(dlg->lblNext->text(),
              u"Ближайшие срабатывания:\n31.01.2027 09:15\n31.05.2027 "
              u"09:15\n31.07.2027 09:15\n31.08.2027 09:15\n31.10.2027 09:15"_qs);
    EXPECT_TRUE(dlg->lblWarnings->text().contains(u"В апреле нет 31-го: апрель пропускается"_qs))
        << dlg->lblWarnings->text().toStdString();
    EXPECT_TRUE(dlg->lblWords->text().contains(u"кроме 31.03.2027"_qs));
    // Removing the exception brings March back.
    dlg->lstExceptions->setCurrentRow(0);
    dlg->cmdRemoveException->click();
    EXPECT_TRUE(dlg->lblNext->text().contains(u"31.03.2027"_qs));
    EXPECT_EQ(dlg->exceptionDatesText(), QString());
}

TEST_F(RepeatDialogTest, OkOnlyForARuleThatCanBeRead) {
    {
        auto dlg = open(QStringLiteral("FREQ=SOMETIMES"));
        EXPECT_FALSE(dlg->cmdOK->isEnabled());
        EXPECT_TRUE(dlg->lblWords->text().startsWith(u"Правило не читается"_qs));
    }
    auto dlg = open(QString());
    // Monday was the only weekday checked. A weekly rule needs at least one before OK is offered;
    // Friday, clicked next, serves as well.
    dlg->chkWeekday[0]->click();  // no weekday left
    EXPECT_FALSE(dlg->cmdOK->isEnabled());
    dlg->chkWeekday[4]->click();
    EXPECT_TRUE(dlg->cmdOK->isEnabled());
    dlg->optEnd[1]->click();
    // February 2027 has 28 days: the 31st blocks OK, and the 28th must bring it back at once.
    dlg->txtUntil->setText(QStringLiteral("31.02.2027"));
    EXPECT_FALSE(dlg->cmdOK->isEnabled());
    dlg->txtUntil->setText(QStringLiteral("28.02.2027"));
    EXPECT_TRUE(dlg->cmdOK->isEnabled());
}

// One letter each among the dialog's own captions; OK and Отмена have none.
TEST_F(RepeatDialogTest, MnemonicsDoNotClash) {
    auto dlg = open(QString());
    QMap<QString, QString> owner;
    // mnemonic() gives the Alt shortcut of the letter after &, or an empty sequence for a caption
    // without one, which is passed over. The map keeps the caption that took a letter first, so a
    // clash names both.
    auto take = [&](const QString& caption) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(caption);
        if (mnemonic.isEmpty()) return;
        const QString key = mnemonic.toString();
        EXPECT_FALSE(owner.contains(key))
            << caption.toStdString() << " / " << owner.value(key).toStdString();
        owner.insert(key, caption);
    };
    // A label's mnemonic works only through its buddy; without one it is no shortcut and cannot
    // clash.
    for (QLabel* l : dlg->findChildren<QLabel*>())
        if (l->buddy()) take(l->text());
    for (QAbstractButton* b : dlg->findChildren<QAbstractButton*>()) take(b->text());
    for (QGroupBox* f : dlg->findChildren<QGroupBox*>()) take(f->title());
    // Every interval caption keeps the same letter.
    for (int n : {1, 2, 5}) {
        // The captions collected above hold the interval's text for one number only. Its letter
        // must stay the same for the others, or the check for clashes would not cover them.
        dlg->spnInterval->setValue(n);
        EXPECT_EQ(QKeySequence::mnemonic(dlg->lblInterval->text()),
                  QKeySequence::mnemonic(u"&К"_qs));
    }
    EXPECT_TRUE(QKeySequence::mnemonic(dlg->cmdOK->text()).isEmpty());
    EXPECT_TRUE(QKeySequence::mnemonic(dlg->cmdCancel->text()).isEmpty());
}

}  // namespace
}  // namespace velmora
