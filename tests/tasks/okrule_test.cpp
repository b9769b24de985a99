// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/okrule.h"

#include "fakes.h"
#include "tasks/clstask.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// The two findings are independent: «завтра» with a periodic interval of 0 sets both. A date
// counts as missing when its text gives no real day, as with 31.02.2008, and the ISO form is
// accepted too. An interval is asked for only when the task is periodic, and 1 is enough.
TEST(EditorOkVerdict, DateForTheDateTypesAndAnIntervalForRepeatingTasks) {
    const struct {
        std::int16_t type;
        const char* date;
        std::int16_t cycl;
        std::int16_t freq;
        bool dateMissing;
        bool intervalMissing;
    } cases[] = {
        {TypeOnDate, "12.05.2008", CycleOnce, 0, false, false},
        {TypeFromDate, "2008-05-12", CyclePeriodic, 15, false, false},
        {TypeOnDate, "", CycleOnce, 0, true, false},
        {TypeFromDate, "31.02.2008", CycleOnce, 0, true, false},
        {TypeOnDate, "завтра", CyclePeriodic, 0, true, true},
        {TypeOnDate, "12.05.2008", CyclePeriodic, -5, false, true},
        // The types without a date ignore whatever text is stored.
        {TypeDaily, "", CycleOnce, 0, false, false},
        {TypeOnWeekday, "31.02.2008", CyclePeriodic, 1, false, false},
        {TypeOnWeekday, "", CyclePeriodic, 0, false, true},
    };
    testing::ManualClock clock;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.type << " '" << c.date << "' " << c.cycl << " " << c.freq);
        clsTask t(clock);
        t.TYPE_(c.type);
        // The table holds UTF-8 bytes, and one of its dates is in Cyrillic.
        t.DATE_(QString::fromUtf8(c.date));
        t.CYCL_(c.cycl);
        t.FREQ_(c.freq);
        t.TIME_(QStringLiteral("99:99"));  // the time takes no part
        const OkVerdict v = editorOkVerdict(t);
        EXPECT_EQ(v.dateMissing, c.dateMissing);
        EXPECT_EQ(v.intervalMissing, c.intervalMissing);
        // Acceptance must follow from the two findings alone; a third reason to refuse would fail
        // here.
        EXPECT_EQ(v.accepted(), !c.dateMissing && !c.intervalMissing);
    }
}

}  // namespace
}  // namespace velmora
