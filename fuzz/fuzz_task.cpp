// SPDX-License-Identifier: GPL-3.0-or-later
// The task record fed any field values through its writers, read back in any
// order: every reader returns a value consistent with the schedule type, a
// second read gives the same, a copy reads like its source, and the weekday
// name is either a name or the out-of-range error.
#include "fuzzclock.h"
#include "platform/apperror.h"
#include "platform/datetime.h"
#include "tasks/clstask.h"
#include "tasks/weekdaynames.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

using namespace velmora;

namespace {

// Takes up to 40 bytes, then one more choice from the input decides whether they are read as UTF-8
// or as UTF-16 units, so the text writers meet both kinds of text.
QString fuzzedText(FuzzedDataProvider& in) {
    const std::string bytes = in.ConsumeRandomLengthString(40);
    if (in.ConsumeBool())
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return fuzz::utf16Text(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// Reads each schedule field once, holds the values against each other, then reads them all again.
// The clock must be the one the task was built with, since a daily task's date is compared with
// that clock's today.
void checkConsistent(clsTask& t, const Clock& clock) {
    const std::int16_t type = t.TYPE_();
    if (type > TypeFromDate) fuzz::broken("TYPE_ above 3");
    const std::int16_t cycl = t.CYCL_();
    if (cycl != 0 && cycl != 1) fuzz::broken("CYCL_ neither 0 nor 1");
    const std::int16_t freq = t.FREQ_();
    // A task that runs once must read interval 0; a repeating one may have 0 or more.
    if (freq < 0 || (cycl == CycleOnce && freq != 0)) fuzz::broken("FREQ_ inconsistent");
    const std::int16_t wday = t.WDAY_();
    // For the weekday type the number itself is not limited here; WDAYasString below settles
    // whether it names a day.
    if (type != TypeOnWeekday && wday != 0) fuzz::broken("WDAY_ set for a type without weekday");
    const QString date = t.DATE_();
    if (type == TypeDaily) {
        if (date != clock.todayText()) fuzz::broken("daily DATE_ is not today");
    } else if (type == TypeOnDate || type == TypeFromDate) {
        // An empty date passes for the two dated types; any other text must be one the date parser
        // accepts.
        if (!date.isEmpty() && !acceptsDateText(date)) fuzz::broken("DATE_ not a date text");
    } else if (!date.isEmpty()) {
        fuzz::broken("DATE_ set for a type without date");
    }
    const QString time = t.TIME_();
    if (!acceptsDateText(time)) fuzz::broken("TIME_ not accepted");

    // The second round starts after every field was read, so a reader that changes its own or
    // another field's value shows up here.
    if (t.TYPE_() != type || t.CYCL_() != cycl || t.FREQ_() != freq || t.WDAY_() != wday ||
        t.DATE_() != date || t.TIME_() != time)
        fuzz::broken("a second read differs");

    try {
        const QString name = t.WDAYasString();
        // The range is tested before the lookup, so a weekday of 8 is reported without indexing
        // the table past entry 7.
        if (wday < 0 || wday > 7 || name != WeekdayNames[static_cast<std::size_t>(wday)])
            fuzz::broken("WDAYasString gave a name for no weekday");
    } catch (const AppError& e) {
        // The error is right only for a weekday outside 0 to 7: 9 must throw, 3 must not.
        if (e.number() != errnum::IndexOutOfRange || (wday >= 0 && wday <= 7))
            fuzz::broken("WDAYasString failed for a weekday");
    }
}

}  // namespace

// Plays the input as a script of writes, single reads, clock moves and copies on one task, then
// checks the final state. An empty input still checks a newly built task.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Static, so the table is filled once per process, before WDAYasString is compared with it.
    static const bool filled = (fillWeekdayNames(), true);
    (void)filled;
    FuzzedDataProvider in(data, size);
    fuzz::FixedClock clock;
    // Any moment from 1900 to 9999.
    clock.ms = in.ConsumeIntegralInRange<std::int64_t>(0, std::int64_t{2958465} * 86400000 - 1);
    // Both records share one clock, so a daily task and its copy should name the same day.
    clsTask task(clock);
    clsTask copy(clock);

    // Picking the step uses up at least one byte, so the loop ends. Once the data runs out within
    // a step, the remaining values come out as the lowest of their range or as empty text.
    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeIntegralInRange<int>(0, 10)) {
            case 0:
                task.TYPE_(in.ConsumeIntegral<std::int16_t>());
                break;
            case 1:
                task.DATE_(fuzzedText(in));
                break;
            case 2:
                task.TIME_(fuzzedText(in));
                break;
            case 3:
                task.CYCL_(in.ConsumeIntegral<std::int16_t>());
                break;
            case 4:
                task.FREQ_(in.ConsumeIntegral<std::int16_t>());
                break;
            case 5:
                task.WDAY_(in.ConsumeIntegral<std::int16_t>());
                break;
            case 6:
                task.TEXT_(fuzzedText(in));
                break;
            case 7:
                task.RUNA_(fuzzedText(in));
                break;
            case 8: {
                // One reader alone first, as the check and the editor do.
                switch (in.ConsumeIntegralInRange<int>(0, 6)) {
                    case 0:
                        (void)task.TYPE_();
                        break;
                    case 1:
                        (void)task.DATE_();
                        break;
                    case 2:
                        (void)task.TIME_();
                        break;
                    case 3:
                        (void)task.CYCL_();
                        break;
                    case 4:
                        (void)task.FREQ_();
                        break;
                    case 5:
                        (void)task.WDAY_();
                        break;
                    default:
                        // The weekday may be out of range at this point, so the error is dropped;
                        // checkConsistent judges when it is due.
                        try {
                            (void)task.WDAYasString();
                        } catch (const AppError&) {
                        }
                }
                break;
            }
            case 9:
                // Moves the day under a task already filled, so a daily date has to follow the
                // clock.
                clock.ms = in.ConsumeIntegralInRange<std::int64_t>(
                    0, std::int64_t{2958465} * 86400000 - 1);
                break;
            default: {
                // The copy still holds what an earlier round left in it, so a field that is not
                // overwritten shows as a difference.
                copy.CopyInfoFrom(task);
                // TEXT_ and RUNA_ are compared only here; checkConsistent does not read them.
                if (copy.TYPE_() != task.TYPE_() || copy.DATE_() != task.DATE_() ||
                    copy.TIME_() != task.TIME_() || copy.CYCL_() != task.CYCL_() ||
                    copy.FREQ_() != task.FREQ_() || copy.WDAY_() != task.WDAY_() ||
                    copy.TEXT_() != task.TEXT_() || copy.RUNA_() != task.RUNA_())
                    fuzz::broken("a copy reads unlike its source");
                checkConsistent(copy, clock);
            }
        }
    }
    checkConsistent(task, clock);
    return 0;
}
