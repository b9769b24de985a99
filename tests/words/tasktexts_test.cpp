// SPDX-License-Identifier: GPL-3.0-or-later
#include "words/tasktexts.h"

#include "fakes.h"
#include "qtprinters.h"
#include "tasks/clstask.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// The repeat column: the rule's words for a rule task, with the repeat within
// each day; the old texts for every other task.
TEST(RepeatText, RuleWordsForRuleTasksTheOldTextsOtherwise) {
    const struct {
        std::int16_t type;
        const char* rule;
        const char* exceptions;
        std::int16_t cycl;
        std::int16_t freq;
        const char* text;
    } cases[] = {
        {TypeFromDate, "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", "", CycleOnce, 0, "По будням"},
        {TypeFromDate, "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", "", CyclePeriodic, 30,
         "По будням, каждые 30 мин."},
        {TypeFromDate, "FREQ=MONTHLY", "20270331", CycleOnce, 0,
         "Ежемесячно, 31-го числа, кроме 31.03.2027"},
        {TypeFromDate, "FREQ=YEARLY", "", CycleOnce, 0, "Ежегодно, 31 января"},
        {TypeFromDate, "FREQ=NEVER", "", CycleOnce, 0, "Правило с ошибкой: FREQ=NEVER"},
        {TypeFromDate, "", "", CyclePeriodic, 15, "Каждые 15 мин."},
        {TypeFromDate, "", "", CycleOnce, 0, "Один раз"},
        // Only a from-date task has a rule.
        {TypeDaily, "FREQ=MONTHLY", "", CycleOnce, 0, "Один раз"},
    };
    testing::ManualClock clock;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.type << " " << c.rule << " " << c.cycl);
        clsTask t(clock);
        t.TYPE_(c.type);
        t.DATE_(QStringLiteral("31.01.2027"));
        t.TIME_(QStringLiteral("10:00"));
        t.CYCL_(c.cycl);
        t.FREQ_(c.freq);
        t.setRule(QString::fromUtf8(c.rule), QString::fromUtf8(c.exceptions));
        EXPECT_EQ(repeatText(t), QString::fromUtf8(c.text));
    }
}

// The action column and --list: a program held from the calendar server is
// named as held, never as one the task starts.
TEST(ActionText, APlainProgramAndAHeldOne) {
    const struct {
        const char* text;
        const char* runa;
        const char* held;
        const char* action;
    } cases[] = {
        {"Бэкап", "backup --all", "", "Сообщение: Бэкап Запустить: backup --all"},
        {"Бэкап", "", "backup --all",
         "Сообщение: Бэкап Программа с сервера (не разрешена): backup --all"},
        {"", "", "backup", " Программа с сервера (не разрешена): backup"},
        {"Бэкап", "", "", "Сообщение: Бэкап "},
    };
    testing::ManualClock clock;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        clsTask t(clock);
        t.TEXT_(QString::fromUtf8(c.text));
        t.RUNA_(QString::fromUtf8(c.runa));
        t.heldProgram(QString::fromUtf8(c.held));
        EXPECT_EQ(actionText(t), QString::fromUtf8(c.action));
    }
}

}  // namespace
}  // namespace velmora
