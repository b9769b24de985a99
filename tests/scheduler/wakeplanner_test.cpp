// SPDX-License-Identifier: GPL-3.0-or-later
#include "scheduler/wakeplanner.h"

#include "fakes.h"
#include "platform/wakealarm.h"
#include "qtprinters.h"
#include "tasks/clstask.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace velmora {
namespace {

using testing::ManualClock;

// Records every moment it is asked to arm.
class RecordingWakeAlarm final : public WakeAlarm {
  public:
    // An empty moment is recorded as an entry of its own, so the size of the list counts disarms
    // as well as armings.
    void arm(std::optional<DateTime> at) override { armed.push_back(at); }
    bool waitArmed(int) override { return true; }
    QStringList problems() override { return {}; }
    std::vector<std::optional<DateTime>> armed;
};

// The month is the ManualClock's own, so a row is told by day and time alone: at(18, 6, 59) is
// Tuesday 18 December 2007, 06:59:00.
DateTime at(int day, int h, int m, int s = 0) {
    return DateTime::fromParts(2007, 12, day, h, m, s);
}

// A task in a row of a table names only what it sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
struct TaskGiven {
    std::int16_t type = TypeDaily;
    const char* date = "";
    const char* time = "07:00";
    std::int16_t cycl = CycleOnce;
    std::int16_t freq = 0;
    const char* rule = "";
    bool wake = true;
    bool paused = false;
    // Names the firing itself, not the wake moment a minute before it.
    std::optional<DateTime> skipped;
};

// Builds the task against the caller's clock, which must stay alive as long as the task may use
// it. The options are written as one whole, so those a row cannot name keep the TaskOptions
// defaults.
std::shared_ptr<clsTask> make(const Clock& clock, const TaskGiven& s) {
    auto t = std::make_shared<clsTask>(clock);
    t->TYPE_(s.type);
    t->DATE_(QString::fromUtf8(s.date));
    t->TIME_(QString::fromUtf8(s.time));
    t->CYCL_(s.cycl);
    t->FREQ_(s.freq);
    if (*s.rule) t->setRule(QString::fromUtf8(s.rule), {});
    TaskOptions o;
    o.wake = s.wake;
    o.paused = s.paused;
    o.skippedFiring = s.skipped;
    t->OPTIONS(o);
    return t;
}

// Monday 17 December 2007, 09:05:40; the next minute to check is 09:06.
TEST(WakeMoment, AMinuteBeforeTheEarliestFiringOfAWakeTask) {
    ManualClock clock;
    const DateTime now = clock.now();
    // Minute 09:05 is already running at 09:05:40, so a firing counts from 09:06 on.
    const DateTime from = at(17, 9, 6);
    struct Case {
        const char* name;
        std::vector<TaskGiven> tasks;
        std::optional<DateTime> moment;
        DateTime now;
    };
    // A moment is the first firing at or after from, less a minute. Every 15 minutes from 09:00
    // gives 09:15, so 09:14. The last two rows change only now: for a firing at 09:07 the minute
    // before starts at 09:06:00, which is still ahead at 09:05:59 but reached at 09:06:00, and
    // then the firing's own time is the answer.
    const std::vector<Case> cases = {
        {"none", {}, std::nullopt, now},
        {"once tomorrow", {{.type = TypeOnDate, .date = "18.12.2007"}}, at(18, 6, 59), now},
        {"daily: tomorrow's", {{.type = TypeDaily}}, at(18, 6, 59), now},
        {"daily later today", {{.time = "23:30"}}, at(17, 23, 29), now},
        {"every 15 minutes: the next grid minute",
         {{.time = "09:00", .cycl = CyclePeriodic, .freq = 15}},
         at(17, 9, 14),
         now},
        {"a rule's next occurrence: Friday",
         {{.type = TypeFromDate, .date = "17.12.2007", .rule = "FREQ=WEEKLY;BYDAY=FR"}},
         at(21, 6, 59),
         now},
        {"without the option nothing wakes", {{.wake = false}}, std::nullopt, now},
        {"paused: nothing", {{.paused = true}}, std::nullopt, now},
        {"the next firing skipped: the one after", {{.skipped = at(18, 7, 0)}}, at(19, 6, 59), now},
        {"a once-only time passed: nothing",
         {{.type = TypeOnDate, .date = "17.12.2007", .time = "08:00"}},
         std::nullopt,
         now},
        {"the earliest of several, only wake tasks counted",
         {{.time = "08:00"},
          {.time = "06:00", .wake = false},
          {.type = TypeOnDate, .date = "18.12.2007", .time = "07:30"}},
         at(18, 7, 29),
         now},
        {"the minute before has begun: at the firing",
         {{.time = "09:07"}},
         at(17, 9, 7),
         at(17, 9, 6, 0)},
        {"the second before it: still a minute before",
         {{.time = "09:07"}},
         at(17, 9, 6),
         at(17, 9, 5, 59)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tasks tasks;
        for (const TaskGiven& s : c.tasks) tasks.push_back(make(clock, s));
        EXPECT_EQ(wakeMoment(tasks, from, c.now), c.moment);
    }
}

// The alarm moves with every change and hears nothing while nothing moved.
TEST(WakePlanner, TheArmedMomentMovesAtEachChange) {
    ManualClock clock;
    // Declared before the planner, which reports to it, so that it is destroyed after it.
    RecordingWakeAlarm alarm;
    WakePlanner planner(alarm);
    Tasks tasks;
    // Captures by reference: each call sees the tasks and the clock as they are then.
    const auto update = [&](DateTime from) { planner.update(tasks, from, clock.now()); };

    update(at(17, 9, 6));
    EXPECT_TRUE(alarm.armed.empty()) << "nothing to wake for: the helper is not even asked";

    // This task never wakes and stays at index 0 to the end; the edits below go to index 1.
    tasks.push_back(make(clock, {.wake = false}));
    tasks.push_back(make(clock, {}));
    update(at(17, 9, 6));
    update(at(17, 9, 7));
    // An assertion that stops the test, because back() on an empty list is undefined.
    ASSERT_EQ(alarm.armed.size(), 1u) << "the same moment is armed once";
    EXPECT_EQ(alarm.armed.back(), at(18, 6, 59));

    tasks[1]->TIME_(QStringLiteral("08:00"));  // an edit
    update(at(17, 9, 7));
    EXPECT_EQ(alarm.armed.back(), at(18, 7, 59));

    // A copy, so a change counts only once it is written back with OPTIONS(o). It is used again
    // below and carries the skip along into the pause.
    TaskOptions o = tasks[1]->OPTIONS();
    o.skippedFiring = at(18, 8, 0);  // a skip
    tasks[1]->OPTIONS(o);
    update(at(17, 9, 7));
    EXPECT_EQ(alarm.armed.back(), at(19, 7, 59));

    o.paused = true;  // a pause: none remains
    tasks[1]->OPTIONS(o);
    update(at(17, 9, 7));
    EXPECT_EQ(alarm.armed.back(), std::nullopt);
    // The last entry would be empty after a second disarm too; only the count shows that none was
    // sent.
    const std::size_t disarmed = alarm.armed.size();
    update(at(17, 9, 8));
    EXPECT_EQ(alarm.armed.size(), disarmed) << "disarmed once";

    o.paused = false;
    // With the skip left in place the moment would be the 19th, not the 18th.
    o.skippedFiring.reset();
    tasks[1]->OPTIONS(o);
    update(at(17, 9, 8));
    EXPECT_EQ(alarm.armed.back(), at(18, 7, 59));

    // The firing came and went (or the clock was set past it): the next day's.
    clock.set(at(18, 8, 0, 1));
    // The firing of the 18th at 08:00 lies before from, 08:01, so the 19th is next.
    update(at(18, 8, 1));
    EXPECT_EQ(alarm.armed.back(), at(19, 7, 59));

    // Before a sleep the same moment is sent again.
    const std::size_t sent = alarm.armed.size();
    // An update() here would send nothing, as the moment is unchanged; refresh() sends it
    // regardless.
    planner.refresh(tasks, at(18, 8, 1), clock.now());
    EXPECT_EQ(alarm.armed.size(), sent + 1);
    EXPECT_EQ(alarm.armed.back(), at(19, 7, 59));

    tasks.erase(tasks.begin() + 1);  // a removal
    update(at(18, 8, 1));
    EXPECT_EQ(alarm.armed.back(), std::nullopt);
    EXPECT_EQ(planner.armed(), std::nullopt);
}

}  // namespace
}  // namespace velmora
