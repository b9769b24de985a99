// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/datetime.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

// Exception dates, kept as text in the calendar standard's DATE form, sorted
// and without repeats, separated by commas: "20270308,20270501"; "" for none.
// nothing for a text that is not such a list (blanks around each date are
// allowed, and any order; a date must exist in the calendar).
std::optional<std::vector<DateTime>> parseExceptionDates(QStringView text);
// The kept text of dates (each taken at its date part), sorted, no repeats.
QString exceptionDatesText(std::vector<DateTime> dates);

// The parts of a rule that was read, for showing it in words and in
// controls. Lists are in the rule's order. Values as the standard has them.
struct RuleParts {
    enum class Frequency { Daily, Weekly, Monthly, Yearly };
    struct WeekdayPosition {
        int weekday = 0;   // 1 Monday ... 7 Sunday
        int position = 0;  // 0 every such weekday; 2 the second; -1 the last ...
        bool operator==(const WeekdayPosition&) const = default;
    };

    Frequency frequency = Frequency::Daily;
    int interval = 1;
    // COUNT (0 when the rule has none) and UNTIL (a date: to the end of that
    // day; a date and time: to that local moment).
    int count = 0;
    std::optional<DateTime> until;
    std::vector<WeekdayPosition> byDay;
    std::vector<int> byMonthDay;  // 1..31, -1 the last ... -31
    std::vector<int> byMonth;     // 1..12
    std::vector<int> bySetPos;
    // The rule also has parts none of the above shows (BYYEARDAY, BYWEEKNO,
    // WKST other than Monday): a dialog made of the parts above cannot show
    // it and should keep its text.
    bool otherParts = false;
};

// A repeat rule of the calendar standard (RFC 5545 RRULE, e.g.
// "FREQ=MONTHLY;BYMONTHDAY=-1") with its exception dates, read and expanded
// by libical. The rule gives the days a task is due; the time of day is the
// task's: the first occurrence is the task's date at its time (DTSTART), and
// every occurrence is at that time of day. Times are local wall time, like
// every task's: a rule has no zone of its own ("floating" time).
//
// Reading never throws. A rule that cannot be read is kept with the reason
// (ok() false, error()) and has no occurrences, so its task never fires.
// Refused: what libical refuses (its own words, e.g. "MALFORMEDDATA: An
// input string was not correctly formed ..."), and in words of ours an empty
// rule, a text longer than MaxTextLength or with characters other than
// printable ASCII, a frequency below a day (SECONDLY, MINUTELY, HOURLY) and
// BYHOUR, BYMINUTE, BYSECOND (the time of day is the task's; repeats within
// the day are the task's own every-N-minutes), RSCALE (another calendar), an
// ordinal weekday its period cannot hold (9MO; 2TU in a weekly rule),
// and exception dates that are not a list of dates. A leading "RRULE:" is
// allowed. libical's refusal of a rule it cannot expand (BYDAY=9MO, February
// 30 every year) is found when the rule is read as well.
//
// Copies share the read rule; the class is cheap to copy and immutable.
// Rules of the same text and exception dates read in one program share one
// read rule too, and with it the occurrences found for it: each search of
// libical's is made once for a rule and a first occurrence, its answer kept
// and given to every later ask it holds for, so that many
// tasks of one rule, a load after a load, a jump of the clock back and the
// next runs of every task cost a look-up. For the user-interface thread.
class RepeatRule {
  public:
    static constexpr qsizetype MaxTextLength = 1000;
    // Occurrences are looked for up to this many years after the moment asked
    // about; a rule with none in that time has no further occurrence. (The
    // calendar's dates and weekdays come round every 28 years. libical's
    // search for a rule whose days never come may take half a second; a rule
    // of months and days of the month that no month has is known at once.)
    static constexpr int HorizonYears = 30;

    // An empty rule text (not ok).
    RepeatRule();
    static RepeatRule read(QStringView rule, QStringView exceptionDates = {});

    bool ok() const;
    // Why the rule cannot be read; "" when it can.
    const QString& error() const;
    // The rule text and the exception dates' text as given.
    const QString& text() const;
    const QString& exceptionDatesText() const;
    // The exception dates (midnight of each), sorted.
    const std::vector<DateTime>& exceptionDates() const;
    // The parts of a rule that can be read (defaults otherwise).
    const RuleParts& parts() const;

    // The first occurrence at or after `from` for the first occurrence
    // `start` (a local date and time, whole seconds): DTSTART itself, then
    // the rule's, without those on an exception date, within COUNT (which
    // counts DTSTART, and the excepted ones) and UNTIL. Nothing when there
    // is none within HorizonYears of `from` (a search that found none is
    // kept for the asks of the day after it, whose horizon ends at most a day
    // early), or the rule cannot be read.
    std::optional<DateTime> firstAtOrAfter(DateTime start, DateTime from) const;
    // Up to n occurrences at or after `from`, in order.
    std::vector<DateTime> occurrences(DateTime start, DateTime from, int n) const;

    // How many of firstAtOrAfter's asks went to libical in this program: the
    // benchmarks and the tests of the kept answers read it.
    static std::int64_t searches();
    // Forgets every kept answer and every shared read rule (a test that
    // counts searches from a clean start); rules held stay usable.
    static void forgetKept();

  private:
    struct Impl;
    struct Kept;
    static QString readRule(Impl& impl, QStringView source);
    static std::shared_ptr<const Impl> readAfresh(QStringView rule, QStringView exceptionDates);
    explicit RepeatRule(std::shared_ptr<const Impl> impl);
    std::shared_ptr<const Impl> impl_;
};

// The rule text of parts (as libical writes it, e.g.
// "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE"); otherParts is not written.
QString ruleText(const RuleParts& parts);

}  // namespace velmora
