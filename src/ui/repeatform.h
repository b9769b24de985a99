// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/datetime.h"

#include <QString>

#include <array>
#include <optional>

namespace velmora {

struct RuleParts;

// What the controls of the «Повторение» dialog hold, apart from the widgets:
// a rhythm of days, weeks, months or years with an interval; the weekdays
// (days, weeks); for months and years the day of the month (a number, the
// last day, or the n-th weekday) and for years the month; the end.
struct RepeatForm {
    enum class Unit { Days, Weeks, Months, Years };
    enum class MonthDay { Number, Last, Weekday };
    enum class End { Never, Until, Count };

    Unit unit = Unit::Weeks;
    int interval = 1;
    // Monday first. Days: none ticked is every day.
    std::array<bool, 7> weekdays{};
    MonthDay monthDay = MonthDay::Number;
    int dayNumber = 1;        // 1..31
    int position = 1;         // 1..5, -1 the last
    int positionWeekday = 1;  // 1 Monday ... 7 Sunday
    int month = 1;            // 1..12, years only
    End end = End::Never;
    DateTime until;  // a date
    int count = 10;

    bool operator==(const RepeatForm&) const = default;
};

// The form a new rule starts from, for the first occurrence `start`: every
// week on start's weekday; start's day, weekday and month for the choices of
// months and years; no end.
RepeatForm defaultForm(DateTime start);

// The form that shows the rule read, whose first occurrence is `start` (which
// gives the parts the rule leaves out). Nothing when the controls cannot show
// the rule (BYSETPOS, several days of the month, weekdays with a position in
// a weekly rule, ...): the dialog then keeps its text as it is.
std::optional<RepeatForm> formOfRule(const RuleParts& parts, DateTime start);

// The rule text of the form: "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;UNTIL=20270530".
// The interval is left out when it is 1; UNTIL is a date.
QString ruleOfForm(const RepeatForm& form);

// Whether the form makes a rule: weeks need a weekday ticked.
bool formComplete(const RepeatForm& form);

}  // namespace velmora
