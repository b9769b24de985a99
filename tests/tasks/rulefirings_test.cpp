// SPDX-License-Identifier: GPL-3.0-or-later
// When a task with a repeat rule fires: the minute check and the next runs
// shown to the user both take it from here, so a wrong minute is a reminder
// missed or one out of turn.
#include "tasks/rulefirings.h"

#include "fakes.h"
#include "platform/datetime.h"
#include "tasks/clstask.h"

#include <gtest/gtest.h>

#include <optional>

namespace velmora {
namespace {

using testing::ManualClock;

// Checks at which minute a task with a repeat rule next fires, and whether a stretch of minutes
// holds an occurrence. Times are minute numbers within December 2007, built here from a day and a
// time. Each test sets up a dated task on a hand-set clock, gives it a rule, and passes the
// minutes to ask about as arguments. The date and time of the task supply the rule's first
// occurrence, so they are set along with it.
std::int64_t at(int day, int h, int m) {
    return DateTime::fromParts(2007, 12, day, h, m, 0).minuteNumber();
}

struct Firing {
    const char* what;
    const char* rule;
    std::int16_t cycle;
    // Minutes between repeats after an occurrence, used by the periodic cycle. Zero there means
    // every minute: asked at 13:07, the answer is 13:07.
    std::int16_t every;
    std::int64_t from;
    // The flag in RuleFiring is true for an occurrence of the rule and false for a repeat after
    // it. No value means that the task does not fire again.
    std::optional<RuleFiring> first;
};

// Monday 17.12.2007 09:00 is the first occurrence of each rule.
TEST(FirstRuleFiring, OccurrencesAndRepeatsAfterThem) {
    // Steps are counted from the occurrence and stay within its day. From 09:00 every 30 minutes,
    // an ask at 09:10 gives 09:30 and one at 23:10 gives 23:30. At 23:45 the next step would be
    // midnight, already Tuesday, so the answer is Wednesday 09:00. With COUNT=2 the 18th is the
    // last day: its steps still fire, and from the 19th there is nothing.
    const Firing cases[] = {
        {"once: the occurrence later that day", "FREQ=WEEKLY;BYDAY=MO,WE", CycleOnce, 0,
         at(17, 8, 0), RuleFiring{at(17, 9, 0), true}},
        {"once: the minute of the occurrence itself", "FREQ=WEEKLY;BYDAY=MO,WE", CycleOnce, 0,
         at(17, 9, 0), RuleFiring{at(17, 9, 0), true}},
        {"once: past it, the next rule day", "FREQ=WEEKLY;BYDAY=MO,WE", CycleOnce, 0, at(17, 9, 1),
         RuleFiring{at(19, 9, 0), true}},
        {"periodic: the next step after the occurrence", "FREQ=WEEKLY;BYDAY=MO,WE", CyclePeriodic,
         30, at(17, 9, 10), RuleFiring{at(17, 9, 30), false}},
        {"periodic: a step minute itself", "FREQ=WEEKLY;BYDAY=MO,WE", CyclePeriodic, 30,
         at(17, 12, 30), RuleFiring{at(17, 12, 30), false}},
        {"periodic: the last step of the day", "FREQ=WEEKLY;BYDAY=MO,WE", CyclePeriodic, 30,
         at(17, 23, 10), RuleFiring{at(17, 23, 30), false}},
        {"periodic: no step left that day, the next occurrence", "FREQ=WEEKLY;BYDAY=MO,WE",
         CyclePeriodic, 30, at(17, 23, 45), RuleFiring{at(19, 9, 0), true}},
        {"periodic: no steps on a day without an occurrence", "FREQ=WEEKLY;BYDAY=MO,WE",
         CyclePeriodic, 30, at(18, 8, 0), RuleFiring{at(19, 9, 0), true}},
        {"every minute: the minute asked", "FREQ=WEEKLY;BYDAY=MO,WE", CyclePeriodic, 0,
         at(17, 13, 7), RuleFiring{at(17, 13, 7), false}},
        {"before the first occurrence: the first", "FREQ=DAILY", CyclePeriodic, 30, at(16, 22, 0),
         RuleFiring{at(17, 9, 0), true}},
        {"the rule's end: nothing after the last occurrence's day", "FREQ=DAILY;COUNT=2",
         CyclePeriodic, 30, at(19, 0, 0), std::nullopt},
        {"the rule's end: steps on the last day still fire", "FREQ=DAILY;COUNT=2", CyclePeriodic,
         60, at(18, 10, 30), RuleFiring{at(18, 11, 0), false}},
        {"a rule that cannot be read never fires", "FREQ=SOMETIMES", CycleOnce, 0, at(17, 8, 0),
         std::nullopt},
    };
    ManualClock clock(DateTime::fromParts(2007, 12, 17, 8, 0, 0));
    for (const Firing& c : cases) {
        SCOPED_TRACE(c.what);
        // A new task for each row, so that no cycle, step or rule is left over from the row
        // before.
        clsTask task(clock);
        task.TYPE_(TypeFromDate);
        task.DATE_(QStringLiteral("17.12.2007"));
        task.TIME_(QStringLiteral("09:00"));
        task.CYCL_(c.cycle);
        task.FREQ_(c.every);
        task.setRule(QString::fromUtf8(c.rule), QString());
        EXPECT_EQ(firstRuleFiring(task, c.from), c.first);
    }
}

TEST(RuleOccurrenceIn, BothEndsOfTheStretchCount) {
    ManualClock clock(DateTime::fromParts(2007, 12, 17, 8, 0, 0));
    clsTask task(clock);
    task.TYPE_(TypeFromDate);
    task.DATE_(QStringLiteral("17.12.2007"));
    task.TIME_(QStringLiteral("09:00"));
    task.CYCL_(CycleOnce);
    task.setRule(QStringLiteral("FREQ=WEEKLY;BYDAY=MO,WE"), QString());
    // Both limits belong to the stretch, so a check that resumes at the minute after its last one
    // neither misses an occurrence nor meets it twice. The long stretch, from the 17th at 09:01 to
    // the 26th at 00:00, holds the 19th and the 24th, and the earlier one is given. The 26th's own
    // 09:00 lies beyond its end.
    const struct {
        const char* what;
        std::int64_t first;
        std::int64_t last;
        std::optional<std::int64_t> occurrence;
    } cases[] = {
        {"ends on it", at(17, 8, 0), at(17, 9, 0), at(17, 9, 0)},
        {"starts on it", at(17, 9, 0), at(17, 10, 0), at(17, 9, 0)},
        {"ends a minute before", at(17, 8, 0), at(17, 8, 59), std::nullopt},
        {"starts a minute after, over a day without one", at(17, 9, 1), at(18, 23, 59),
         std::nullopt},
        {"a skipped stretch of days: the first in it", at(17, 9, 1), at(26, 0, 0), at(19, 9, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ruleOccurrenceIn(task, c.first, c.last), c.occurrence);
    }
}

}  // namespace
}  // namespace velmora
