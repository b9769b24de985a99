// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/repeatform.h"

#include "tasks/repeatrule.h"

#include <QStringList>

namespace velmora {

namespace {

// Turns the parsed parts of a recurrence rule into the state of a repeat form, and that state back
// into rule text. formOfRule starts from defaultForm, so parts the rule leaves out come from the
// first occurrence, then overwrites what the rule states and gives up at a part the form cannot
// hold. ruleOfForm reads just the fields that count for the chosen unit and end, so values left
// from another choice stay out of the text. Weekdays are numbered from 1 for Monday, while the
// arrays are indexed from 0.
const char* const weekdayCodes[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};

// Expects a weekday of at least 1: 7 gives index 6, "SU", while 0 would give index -1.
QString weekdayCode(int weekday) {
    return QString::fromLatin1(weekdayCodes[(weekday - 1) % 7]);
}

// The day of the month of a monthly or yearly rule, when the form has it.
bool readMonthDay(const RuleParts& p, RepeatForm& f) {
    // f is left as defaultForm filled it: with a start on the 17th, dayNumber stays 17 and
    // ruleOfForm later writes BYMONTHDAY=17 explicitly.
    if (p.byMonthDay.empty() && p.byDay.empty()) return true;  // start's day
    if (p.byMonthDay.size() == 1 && p.byDay.empty()) {
        const int d = p.byMonthDay.front();
        if (d == -1) {
            f.monthDay = RepeatForm::MonthDay::Last;
            return true;
        }
        // Counting back from the end is possible for the last day alone; -2 is refused here, as is
        // 0.
        if (d < 1 || d > 31) return false;
        f.monthDay = RepeatForm::MonthDay::Number;
        f.dayNumber = d;
        return true;
    }
    if (p.byDay.size() == 1 && p.byMonthDay.empty()) {
        const RuleParts::WeekdayPosition& d = p.byDay.front();
        // Position 0 is a weekday without a number, as in BYDAY=MO. In a month that means all its
        // Mondays, which a single position cannot express.
        if (!((d.position >= 1 && d.position <= 5) || d.position == -1)) return false;
        f.monthDay = RepeatForm::MonthDay::Weekday;
        f.position = d.position;
        f.positionWeekday = d.weekday;
        return true;
    }
    // Reached with several entries, such as BYMONTHDAY=1,15, or with both lists filled, such as
    // Friday the 13th.
    return false;
}

}  // namespace

RepeatForm defaultForm(DateTime start) {
    RepeatForm f;
    f.weekdays[static_cast<std::size_t>(start.weekdayFromMonday() - 1)] = true;
    f.dayNumber = start.day();
    // Day 17 gives 16 / 7 + 1 = 3, the third such weekday of its month; days 29 to 31 give 5.
    f.position = std::min((start.day() - 1) / 7 + 1, 5);
    f.positionWeekday = start.weekdayFromMonday();
    f.month = start.month();
    f.until = start.datePart();
    return f;
}

// A part that does not fit must end in nullopt rather than be dropped, because ruleOfForm would
// then write a different rule from the one read.
std::optional<RepeatForm> formOfRule(const RuleParts& p, DateTime start) {
    if (p.otherParts || !p.bySetPos.empty() || p.interval < 1) return std::nullopt;
    RepeatForm f = defaultForm(start);
    f.interval = p.interval;
    using F = RuleParts::Frequency;
    switch (p.frequency) {
        case F::Daily:
        case F::Weekly: {
            if (!p.byMonthDay.empty() || !p.byMonth.empty()) return std::nullopt;
            f.unit = p.frequency == F::Daily ? RepeatForm::Unit::Days : RepeatForm::Unit::Weeks;
            // The weekday taken from start must go first: a Monday start with BYDAY=WE would
            // otherwise tick both days.
            if (!p.byDay.empty()) f.weekdays = {};
            for (const RuleParts::WeekdayPosition& d : p.byDay) {
                if (d.position != 0 || d.weekday < 1 || d.weekday > 7) return std::nullopt;
                f.weekdays[static_cast<std::size_t>(d.weekday - 1)] = true;
            }
            // A daily rule without BYDAY runs each day, so start's weekday is cleared; left
            // ticked, it would come out as a BYDAY limit. A weekly rule keeps it.
            if (f.unit == RepeatForm::Unit::Days && p.byDay.empty()) f.weekdays = {};
            break;
        }
        case F::Monthly:
            if (!p.byMonth.empty() || !readMonthDay(p, f)) return std::nullopt;
            f.unit = RepeatForm::Unit::Months;
            break;
        case F::Yearly:
            if (p.byMonth.size() > 1 || !readMonthDay(p, f)) return std::nullopt;
            if (p.byMonth.size() == 1) f.month = p.byMonth.front();
            if (f.month < 1 || f.month > 12) return std::nullopt;
            f.unit = RepeatForm::Unit::Years;
            break;
    }
    // The form has one end, so a rule with both limits cannot be shown.
    if (p.count > 0 && p.until) return std::nullopt;
    if (p.count > 0) {
        f.end = RepeatForm::End::Count;
        f.count = p.count;
    } else if (p.until) {
        // A moment within the day is more than the date the form holds.
        if (p.until->timePart() != DateTime() &&
            p.until->timePart() != DateTime::fromTime(23, 59, 59))
            return std::nullopt;
        f.end = RepeatForm::End::Until;
        f.until = p.until->datePart();
    }
    return f;
}

QString ruleOfForm(const RepeatForm& f) {
    // Indexed by the value of Unit, so the order must follow its enumerators.
    static const char* const freqs[] = {"DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
    QStringList parts{QStringLiteral("FREQ=") +
                      QString::fromLatin1(freqs[static_cast<std::size_t>(f.unit)])};
    if (f.interval > 1) parts << QStringLiteral("INTERVAL=") + QString::number(f.interval);
    switch (f.unit) {
        case RepeatForm::Unit::Days:
        case RepeatForm::Unit::Weeks: {
            QStringList days;
            for (int i = 0; i < 7; ++i)
                if (f.weekdays[static_cast<std::size_t>(i)]) days << weekdayCode(i + 1);
            // With nothing ticked, Days gives plain FREQ=DAILY. For Weeks, formComplete is the
            // check that a day is ticked.
            if (!days.isEmpty()) parts << QStringLiteral("BYDAY=") + days.join(QLatin1Char(','));
            break;
        }
        // Years write the month and then share the day choice of Months: 30 May gives
        // BYMONTH=5;BYMONTHDAY=30.
        case RepeatForm::Unit::Years:
            parts << QStringLiteral("BYMONTH=") + QString::number(f.month);
            [[fallthrough]];
        case RepeatForm::Unit::Months:
            switch (f.monthDay) {
                case RepeatForm::MonthDay::Number:
                    parts << QStringLiteral("BYMONTHDAY=") + QString::number(f.dayNumber);
                    break;
                case RepeatForm::MonthDay::Last:
                    parts << QStringLiteral("BYMONTHDAY=-1");
                    break;
                case RepeatForm::MonthDay::Weekday:
                    // Position 3 with weekday 5 gives BYDAY=3FR, and -1 gives BYDAY=-1FR.
                    parts << QStringLiteral("BYDAY=") + QString::number(f.position) +
                                 weekdayCode(f.positionWeekday);
                    break;
            }
            break;
    }
    if (f.end == RepeatForm::End::Until)
        parts << QStringLiteral("UNTIL=") + QString::number(f.until.year()) +
                     twoDigits(f.until.month()) + twoDigits(f.until.day());
    if (f.end == RepeatForm::End::Count)
        parts << QStringLiteral("COUNT=") + QString::number(f.count);
    return parts.join(QLatin1Char(';'));
}

bool formComplete(const RepeatForm& f) {
    // Days may have no weekday ticked, and months and years have a day choice set at all times.
    if (f.unit != RepeatForm::Unit::Weeks) return true;
    for (bool d : f.weekdays)
        if (d) return true;
    return false;
}

}  // namespace velmora
