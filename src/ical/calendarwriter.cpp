// SPDX-License-Identifier: GPL-3.0-or-later
#include "ical/calendarwriter.h"

#include "ical/icalptr.h"
#include "platform/linebreaks.h"
#include "platform/version.h"
#include "tasks/libicalhelpers.h"
#include "tasks/repeatrule.h"

#include <QStringBuilder>

namespace velmora {

namespace {

// The property takes its own copy of the text, so the temporary UTF-8 buffer may end with the
// statement. Adding the property hands it to the component, which frees it later.
void addX(icalcomponent* c, const char* name, const QString& value) {
    icalproperty* p = icalproperty_new_x(value.toUtf8().constData());
    icalproperty_set_x_name(p, name);
    icalcomponent_add_property(c, p);
}

// A rule outranks the type, because it replaces the type's own repeat. The default branch stands
// for TypeFromDate alone: firstDay has already turned away unknown types by the time this is
// called.
const char* typeName(std::int16_t type, bool rule) {
    if (rule) return "RULE";
    switch (type) {
        case TypeOnDate:
            return "ON-DATE";
        case TypeOnWeekday:
            return "WEEKDAY";
        case TypeDaily:
            return "DAILY";
        default:
            return "FROM-DATE";
    }
}

// A local wall time as the UTC date-time the alarms' acknowledgements take.
icaltimetype utcOf(DateTime wall) {
    // The 0 marks a value with a time of day, not a bare date. The UTC zone makes libical print it
    // with a trailing Z.
    return icaltime_from_timet_with_zone(momentOfLocalWall(wall), 0,
                                         icaltimezone_get_utc_timezone());
}

// The empty entry at index 0 lets a task's weekday, 1 to 7, serve as the index unshifted.
const char* const ByDay[] = {"", "MO", "TU", "WE", "TH", "FR", "SA", "SU"};

// The first day of the event: its date, or for a weekday task the latest such
// day up to today, for a daily one today.
std::optional<DateTime> firstDay(const CalendarTask& t, DateTime today, QString& why) {
    switch (t.type) {
        case TypeOnWeekday: {
            if (t.weekday < 1 || t.weekday > 7) {
                why = QStringLiteral("нет дня недели");
                return std::nullopt;
            }
            // Days to go back, 0 to 6, with both weekdays counted from Monday as 1. On a Wednesday
            // (3) a Friday task (5) gives (3 - 5 + 7) % 7 = 5, last Friday; a Wednesday task gives
            // 0, today. Adding 7 keeps the remainder from going negative.
            const int back = (today.weekdayFromMonday() - t.weekday + 7) % 7;
            return DateTime::fromSeconds(today.datePart().seconds() - back * SecondsPerDay);
        }
        case TypeDaily:
            return today.datePart();
        case TypeOnDate:
        case TypeFromDate: {
            const std::optional<DateTime> d = parseDateText(t.date);
            if (!d) {
                why = QStringLiteral("нет даты");
                return std::nullopt;
            }
            return d->datePart();
        }
        default:
            why = QStringLiteral("неизвестный тип %1").arg(t.type);
            return std::nullopt;
    }
}

// The RRULE of the task; empty for a once-only date.
QString ruleOf(const CalendarTask& t) {
    // The task's own rule comes first, whatever its type. Otherwise the weekday indexes ByDay
    // unchecked, so firstDay must have accepted the task before this is called.
    if (!t.rule.isEmpty()) return t.rule;
    switch (t.type) {
        case TypeOnWeekday:
            return QStringLiteral("FREQ=WEEKLY;BYDAY=") % QLatin1String(ByDay[t.weekday]);
        case TypeDaily:
        case TypeFromDate:
            return QStringLiteral("FREQ=DAILY");
        default:
            return {};
    }
}

}  // namespace

// Builds one component tree and prints it at the end. A task that cannot be written adds a line to
// notWritten and the loop goes on, so one bad task does not cost the others. The checks come
// before the task's VEVENT is created, so a refused task leaves nothing half-built in the
// calendar.
WrittenCalendar writeCalendar(const std::vector<ExportedTask>& tasks, DateTime today,
                              std::time_t stamp) {
    prepareLibical();
    WrittenCalendar written;
    IcalComponentPtr calendar(icalcomponent_new_vcalendar());
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(
        calendar.get(), icalproperty_new_prodid((QStringLiteral("-//Velmora//") % versionTitle() %
                                                 QStringLiteral("//RU"))
                                                    .toUtf8()
                                                    .constData()));
    // Made once, so that every event of the file carries the same DTSTAMP.
    const icaltimetype dtstamp =
        icaltime_from_timet_with_zone(stamp, 0, icaltimezone_get_utc_timezone());

    for (const ExportedTask& e : tasks) {
        const CalendarTask& t = e.task;
        QString why;
        const std::optional<DateTime> day = firstDay(t, today, why);
        const std::optional<DateTime> time = parseDateText(t.time);
        // A reason firstDay gave is kept: a task lacking both date and time is reported for its
        // date.
        if (!time && why.isEmpty()) why = QStringLiteral("нет времени");
        if (!day || !time) {
            written.notWritten << QStringLiteral("задача %1 не выгружена: %2").arg(e.id).arg(why);
            continue;
        }
        const QString rule = ruleOf(t);
        // Filled only when there is a rule, and read further down under the same condition. A
        // once-only task must not touch it.
        icalrecurrencetype recurrence;
        if (!rule.isEmpty()) {
            recurrence = icalrecurrencetype_from_string(rule.toUtf8().constData());
            if (recurrence.freq == ICAL_NO_RECURRENCE) {
                // libical keeps its error state between calls, so the failed parse is cleared
                // before the next task is handled.
                icalerror_clear_errno();
                written.notWritten
                    << QStringLiteral("задача %1 не выгружена: неверное правило повторения «%2»")
                           .arg(e.id)
                           .arg(rule);
                continue;
            }
        }

        icalcomponent* event = icalcomponent_new_vevent();
        // From here the calendar owns the event, and the raw pointer is only borrowed. The same
        // holds for the alarms added to the event below: freeing the calendar frees the whole
        // tree.
        icalcomponent_add_component(calendar.get(), event);
        icalcomponent_add_property(event, icalproperty_new_uid(e.uid.toUtf8().constData()));
        icalcomponent_add_property(event, icalproperty_new_dtstamp(dtstamp));
        // Day and time are added as seconds, less the seconds within the minute, so that DTSTART
        // falls on a whole minute: 09:30:15 becomes 09:30:00.
        icalcomponent_add_property(
            event, icalproperty_new_dtstart(floatingMoment(DateTime::fromSeconds(
                       day->seconds() + time->timePart().seconds() - time->second()))));
        // libical writes a line feed as \n and drops a lone CR: each break as one line feed.
        const QString message = eachLineBreakAs(t.message, QLatin1Char('\n'));
        // A message that begins with a line break has an empty first line. The event then gets no
        // SUMMARY but still its whole DESCRIPTION.
        const QString summary = message.section(QLatin1Char('\n'), 0, 0);
        if (!summary.isEmpty())
            icalcomponent_add_property(event,
                                       icalproperty_new_summary(summary.toUtf8().constData()));
        if (!message.isEmpty())
            icalcomponent_add_property(event,
                                       icalproperty_new_description(message.toUtf8().constData()));
        // Exceptions are written only beside a rule, since EXDATE takes occurrences out of a
        // repeating set.
        if (!rule.isEmpty()) {
            icalcomponent_add_property(event, icalproperty_new_rrule(recurrence));
            for (const DateTime x : t.exceptions)
                icalcomponent_add_property(event, icalproperty_new_exdate(floatingMoment(x)));
        }
        // The RRULE alone cannot tell the types apart: a daily and a from-date task both give
        // FREQ=DAILY.
        addX(event, PropertyType, QLatin1String(typeName(t.type, !t.rule.isEmpty())));
        if (t.every > 0) addX(event, PropertyEvery, QString::number(t.every));
        if (t.paused) addX(event, PropertyPaused, QStringLiteral("TRUE"));
        if (t.wake) addX(event, PropertyWake, QStringLiteral("TRUE"));
        if (t.important) icalcomponent_add_property(event, icalproperty_new_priority(1));
        // Until marked done has no word in the standard: Velmora's own
        // property says it, and the display alarm repeats for the day.
        if (t.untilDone > 0) addX(event, PropertyUntilDone, QString::number(t.untilDone));
        if (!t.program.isEmpty()) addX(event, PropertyProgram, plainLineBreaks(t.program));

        icalcomponent* alarm = icalcomponent_new_valarm();
        icalcomponent_add_component(event, alarm);
        icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        // RFC 5545 requires a DESCRIPTION in a display alarm, hence the fallback text when there
        // is no summary.
        icalcomponent_add_property(
            alarm,
            icalproperty_new_description(
                (summary.isEmpty() ? QStringLiteral("Velmora") : summary).toUtf8().constData()));
        // Zero means at the start of the event, and a negative duration before it: 15 minutes
        // ahead gives -900 seconds. An ahead of 0 stays at the start.
        icaltriggertype trigger = icaltriggertype_from_int(0);
        if (t.aheadMinutes && *t.aheadMinutes > 0)
            trigger.duration = icaldurationtype_from_int(-*t.aheadMinutes * 60);
        icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
        if (t.untilDone > 0) {
            // REPEAT counts the extra firings and DURATION is the gap between them; the standard
            // wants both or neither. With untilDone 30 this is 1440 / 30 = 48 repeats, half an
            // hour apart. The division rounds down.
            icalcomponent_add_property(alarm, icalproperty_new_repeat(24 * 60 / t.untilDone));
            icalcomponent_add_property(
                alarm, icalproperty_new_duration(icaldurationtype_from_int(t.untilDone * 60)));
        }
        // Stays null without a sound, which the acknowledgement below checks. The audio alarm
        // shares the display alarm's trigger, so both go off together, but it does not repeat.
        icalcomponent* audio = nullptr;
        if (t.sound) {
            audio = icalcomponent_new_valarm();
            icalcomponent_add_component(event, audio);
            icalcomponent_add_property(audio, icalproperty_new_action(ICAL_ACTION_AUDIO));
            icalcomponent_add_property(audio, icalproperty_new_trigger(trigger));
        }
        // Seen to on some device: the alarms say so (RFC 9074) and so does
        // Thunderbird's word on the event.
        if (t.acknowledged) {
            const icaltimetype ack = utcOf(*t.acknowledged);
            icalcomponent_add_property(alarm, icalproperty_new_acknowledged(ack));
            if (audio) icalcomponent_add_property(audio, icalproperty_new_acknowledged(ack));
            // icaltime_as_ical_string returns a buffer that libical owns and reuses, so the text
            // is copied into a QString at once.
            addX(event, PropertyLastAck, QString::fromLatin1(icaltime_as_ical_string(ack)));
        }
        if (t.snoozedUntil)
            addX(event, PropertySnoozeTime,
                 QString::fromLatin1(icaltime_as_ical_string(utcOf(*t.snoozedUntil))));
    }

    // The _r variant returns memory the caller must free, which IcalString does. QByteArray takes
    // its own copy first.
    const IcalString text(icalcomponent_as_ical_string_r(calendar.get()));
    written.text = QByteArray(text.get());
    return written;
}

}  // namespace velmora
