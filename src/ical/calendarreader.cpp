// SPDX-License-Identifier: GPL-3.0-or-later
#include "ical/calendarreader.h"

#include "ical/icalptr.h"
#include "platform/linebreaks.h"
#include "platform/systemerrors.h"
#include "tasks/libicalhelpers.h"
#include "tasks/repeatrule.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QStringBuilder>

#include <ctime>
#include <map>

namespace velmora {

namespace {

// Components nest no deeper than a calendar, its event and the event's alarm
// (and a zone's rules); a file nested deeper is no calendar, and libical
// would free it by recursion.
constexpr int MaxNesting = 8;
// How far ahead a repeating event's occurrences are compared between its zone
// and the local one.
constexpr std::int64_t CompareDays = 400;

// libical returns null for a property or parameter that is not there; here that becomes an empty
// text, which the callers test for.
QString fromUtf8(const char* s) {
    return s ? QString::fromUtf8(s) : QString();
}

QString quoted(const QString& text) {
    return QStringLiteral("«") % reportText(text) % QStringLiteral("»");
}

QString dateText(DateTime d) {
    return shortDateText(d);
}

QString timeText(DateTime t) {
    return clockText(t);
}

// A first look at the bytes, before libical: whether they are a calendar at
// all, whole, and within the bounds.
QString refusalOf(QByteArrayView bytes) {
    // Follows only line starts and the nesting of BEGIN and END, which bounds size, depth and
    // number of events before libical allocates anything. An empty result means the bytes may be
    // parsed.
    if (bytes.size() > MaxCalendarBytes)
        return QStringLiteral("файл больше %1 МБ — это слишком много для файла календаря")
            .arg(MaxCalendarBytes / (1024 * 1024));
    // The parser is given a C string and would stop at the first zero byte, silently losing the
    // rest.
    if (bytes.contains('\0')) return QStringLiteral("это не файл iCalendar: в нём двоичные данные");
    int depth = 0;
    int events = 0;
    bool first = true;
    bool closed = false;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        // The last line may lack a line break; it then runs to the end of the bytes.
        qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0) end = bytes.size();
        QByteArrayView line = bytes.sliced(pos, end - pos);
        pos = end + 1;
        if (line.endsWith('\r')) line.chop(1);
        if (line.trimmed().isEmpty()) continue;
        // The length is tested first because a view has no terminating zero and the comparison
        // must not run past its end. Leading blanks are not skipped: a line starting with one
        // continues the line before it and opens nothing.
        const bool begin = line.size() >= 6 && qstrnicmp(line.data(), "BEGIN:", 6) == 0;
        const bool finish = line.size() >= 4 && qstrnicmp(line.data(), "END:", 4) == 0;
        // Blank lines before it are passed over, but the first line with content has to open a
        // calendar.
        if (first) {
            if (!begin || line.sliced(6).trimmed().compare("VCALENDAR", Qt::CaseInsensitive) != 0)
                return QStringLiteral("это не файл iCalendar: он не начинается с BEGIN:VCALENDAR");
            first = false;
        }
        if (begin) {
            // Several calendars may follow one another in a file. Once one has been closed,
            // another kind of component at the top level is refused.
            if (closed && depth == 0 &&
                line.sliced(6).trimmed().compare("VCALENDAR", Qt::CaseInsensitive) != 0)
                return QStringLiteral("файл повреждён: после END:VCALENDAR идёт не календарь");
            // The depth is raised before the test, so eight open components pass and the ninth is
            // refused.
            if (++depth > MaxNesting)
                return QStringLiteral("файл повреждён: вложенность глубже %1 уровней")
                    .arg(MaxNesting);
            const QByteArrayView name = line.sliced(6).trimmed();
            // The count is raised only when the name matches, since && stops before it otherwise.
            // Events and to-dos share the one limit.
            if ((name.compare("VEVENT", Qt::CaseInsensitive) == 0 ||
                 name.compare("VTODO", Qt::CaseInsensitive) == 0) &&
                ++events > MaxCalendarEvents)
                return QStringLiteral("в файле больше %1 событий — столько задач Velmora не примет")
                    .arg(MaxCalendarEvents);
        } else if (finish) {
            // Only the depth is tracked, not whether the names of BEGIN and END agree. Going below
            // 0 means more ENDs than BEGINs.
            if (--depth < 0) return QStringLiteral("файл повреждён: лишняя строка END");
            if (depth == 0) closed = true;
        }
    }
    if (first) return QStringLiteral("файл пуст");
    // A component left open at the end is the sign of a file cut short.
    if (depth != 0)
        return QStringLiteral("файл обрывается на середине: нет завершающей строки END:VCALENDAR");
    return {};
}

// One moment held twice, as local time and as written. zoneShift() and the exception dates need
// the written clock time, which cannot be had back from the local one without the zone.
struct LocalTime {
    DateTime at;                   // local wall-clock time (for a date: its midnight)
    bool date = false;             // a date without a time (an all-day event)
    icaltimezone* zone = nullptr;  // where the value's own clock runs; nothing: floating
    icaltimetype value{};          // as written
};

// Whether every change rule of a zone the file brings repeats at most once a
// year, as the clocks of every real zone change. libical works out each
// change of a zone from its start up to the year it is asked about, so a
// rule of "every three hours from 1601" costs millions of changes, seconds
// and gigabytes at the first time converted in that zone.
bool changesYearly(icaltimezone* zone) {
    icalcomponent* vtimezone = icaltimezone_get_component(zone);
    if (!vtimezone) return true;
    for (icalcomponent* o = icalcomponent_get_first_component(vtimezone, ICAL_ANY_COMPONENT); o;
         o = icalcomponent_get_next_component(vtimezone, ICAL_ANY_COMPONENT))
        for (icalproperty* r = icalcomponent_get_first_property(o, ICAL_RRULE_PROPERTY); r;
             r = icalcomponent_get_next_property(o, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype rule = icalproperty_get_rrule(r);
            if (rule.freq != ICAL_YEARLY_RECURRENCE || rule.interval < 1) return false;
        }
    return true;
}

// The zone a TZID names: the file's own (unless its changes run more often
// than yearly: then it is no zone, as if unknown), else libical's built-in
// one of that name.
icaltimezone* zoneOf(const QString& tzid, icalcomponent* calendar) {
    const QByteArray id = tzid.toUtf8();
    if (icaltimezone* z = icalcomponent_get_timezone(calendar, id.constData()))
        return changesYearly(z) ? z : nullptr;
    QByteArray name = id;
    while (name.startsWith('/')) name.remove(0, 1);
    return icaltimezone_get_builtin_timezone(name.constData());
}

// The local time of a date-time property; an error text for a zone that is
// not known or a date out of range.
std::optional<LocalTime> localTime(icalproperty* p, icaltimetype t, icalcomponent* calendar,
                                   QString& error) {
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t) || t.year < 1900 || t.year > 9999 ||
        t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > icaltime_days_in_month(t.month, t.year) || t.hour > 23 || t.minute > 59 ||
        t.second > 60) {
        error = QStringLiteral("дата вне пределов");
        return std::nullopt;
    }
    LocalTime l;
    l.value = t;
    l.date = t.is_date != 0;
    if (l.date) {
        l.at = wallTimeOf(t);
        return l;
    }
    if (icalparameter* tz = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER)) {
        const QString tzid = fromUtf8(icalparameter_get_tzid(tz));
        l.zone = zoneOf(tzid, calendar);
        if (!l.zone) {
            error = QStringLiteral("неизвестный часовой пояс ") % quoted(tzid);
            return std::nullopt;
        }
    } else if (icaltime_is_utc(t)) {
        l.zone = icaltimezone_get_utc_timezone();
    }
    if (t.second == 60) t.second = 59;
    l.value = t;
    l.at = l.zone ? localWallTime(icaltime_as_timet_with_zone(t, l.zone)) : wallTimeOf(t);
    return l;
}

// UTC is recognised by its pointer, as libical has one object for it. Other zones give their place
// name, or their TZID when they have none.
QString zoneName(icaltimezone* zone) {
    if (zone == icaltimezone_get_utc_timezone()) return QStringLiteral("UTC");
    QString name = fromUtf8(icaltimezone_get_location(zone));
    if (name.isEmpty()) name = fromUtf8(icaltimezone_get_tzid(zone));
    return reportText(name);
}

// The parts that name particular days. They go wrong when a change of zone moves the event over
// midnight. BYMONTH is not counted here but in hasParts().
bool hasDayParts(const icalrecurrencetype& r) {
    return hasAny(r.by_day, ICAL_BY_DAY_SIZE) || hasAny(r.by_month_day, ICAL_BY_MONTHDAY_SIZE) ||
           hasAny(r.by_year_day, ICAL_BY_YEARDAY_SIZE) ||
           hasAny(r.by_week_no, ICAL_BY_WEEKNO_SIZE) || hasAny(r.by_set_pos, ICAL_BY_SETPOS_SIZE);
}

bool hasParts(const icalrecurrencetype& r) {
    return hasDayParts(r) || hasAny(r.by_second, ICAL_BY_SECOND_SIZE) ||
           hasAny(r.by_minute, ICAL_BY_MINUTE_SIZE) || hasAny(r.by_hour, ICAL_BY_HOUR_SIZE) ||
           hasAny(r.by_month, ICAL_BY_MONTH_SIZE);
}

// Speaks only of interval, count and end; a rule with BYDAY or other parts can still be plain, so
// callers test those separately.
bool plain(const icalrecurrencetype& r) {
    return r.interval <= 1 && r.count == 0 && icaltime_is_null_time(r.until);
}

// The one weekday of a rule "FREQ=WEEKLY;BYDAY=XX" and nothing else, or of a
// plain weekly rule: the start's own.
std::optional<int> plainWeekday(const icalrecurrencetype& r, DateTime start) {
    if (r.freq != ICAL_WEEKLY_RECURRENCE || !plain(r)) return std::nullopt;
    if (hasAny(r.by_month_day, ICAL_BY_MONTHDAY_SIZE) ||
        hasAny(r.by_year_day, ICAL_BY_YEARDAY_SIZE) || hasAny(r.by_week_no, ICAL_BY_WEEKNO_SIZE) ||
        hasAny(r.by_set_pos, ICAL_BY_SETPOS_SIZE) || hasAny(r.by_second, ICAL_BY_SECOND_SIZE) ||
        hasAny(r.by_minute, ICAL_BY_MINUTE_SIZE) || hasAny(r.by_hour, ICAL_BY_HOUR_SIZE) ||
        hasAny(r.by_month, ICAL_BY_MONTH_SIZE))
        return std::nullopt;
    // Without BYDAY a weekly rule repeats on the weekday it starts on.
    if (!hasAny(r.by_day, ICAL_BY_DAY_SIZE)) return start.weekdayFromMonday();
    // A second entry means several weekdays, and a position means one such as "2MO". Neither fits
    // a task with a single weekday.
    if (r.by_day[1] != ICAL_RECURRENCE_ARRAY_MAX ||
        icalrecurrencetype_day_position(r.by_day[0]) != 0)
        return std::nullopt;
    const int day = weekdayFromMonday(icalrecurrencetype_day_day_of_week(r.by_day[0]));
    // The day named must also be the start's own. A rule for Tuesday that starts on a Monday gives
    // nothing and stays a rule.
    return day == start.weekdayFromMonday() ? std::optional<int>(day) : std::nullopt;
}

// Takes the rule by value because libical asks for a pointer it may write through. The text
// libical allocates is released by its holder after the copy is made.
QString ruleText(icalrecurrencetype r) {
    const IcalString s(icalrecurrencetype_as_string_r(&r));
    return fromUtf8(s.get());
}

// How a repeating event in a zone of its own meets the local clock: the shift
// between its written time of day and the local one at its first occurrence
// from today on (the task keeps that local time), and the first occurrence
// within the next CompareDays at which the shift is another (a zone whose
// clocks change unlike the local ones, UTC among them), with the local time
// the event has there.
struct ZoneShift {
    // Local minus written: an event written as 10:00 that falls at 12:00 here has 7200.
    std::int64_t seconds = 0;
    std::optional<DateTime> firstOther;  // the occurrence's local time
};

// The rule as it runs in the event's own zone, without its zone: UNTIL as
// that zone's wall time.
std::optional<RepeatRule> wallRule(icalrecurrencetype rule, icaltimezone* zone) {
    if (!icaltime_is_null_time(rule.until) && !rule.until.is_date) {
        icaltimetype until = rule.until;
        until.zone = icaltime_is_utc(until) ? icaltimezone_get_utc_timezone() : zone;
        rule.until = floatingMoment(wallTimeOf(icaltime_convert_to_zone(until, zone)));
    }
    RepeatRule read = RepeatRule::read(ruleText(rule));
    if (!read.ok()) return std::nullopt;
    return read;
}

ZoneShift zoneShift(const LocalTime& start, const icalrecurrencetype& rule, DateTime today) {
    ZoneShift shift;
    // The event's time of day on each day of the window, not its rule's
    // occurrences: a fixed, small cost whatever the rule (libical may search
    // long for a rule that seldom or never comes). Only where the shift
    // changes is the rule asked for its next occurrence.
    const DateTime wallStart = wallTimeOf(start.value);
    const DateTime from = std::max(wallStart.datePart(), today.datePart());
    const auto shiftOn = [&](DateTime wallDay) {
        const DateTime wall =
            DateTime::fromSeconds(wallDay.datePart().seconds() + wallStart.timePart().seconds());
        icaltimetype o = start.value;
        o.year = wall.year();
        o.month = wall.month();
        o.day = wall.day();
        o.zone = start.zone;
        const DateTime local = localWallTime(icaltime_as_timet_with_zone(o, start.zone));
        return std::pair<DateTime, std::int64_t>(local, local.seconds() - wall.seconds());
    };
    const std::optional<RepeatRule> wall = wallRule(rule, start.zone);
    // The first occurrence from today on; a rule that cannot be asked in
    // floating time is taken by its days.
    DateTime first = from;
    if (wall) {
        if (const auto o = wall->firstAtOrAfter(wallStart, from)) first = o->datePart();
    }
    shift.seconds = shiftOn(first).second;
    const DateTime end = DateTime::fromSeconds(from.seconds() + CompareDays * SecondsPerDay);
    for (DateTime day = first; day <= end;
         day = DateTime::fromSeconds(day.seconds() + SecondsPerDay)) {
        if (shiftOn(day).second == shift.seconds) continue;
        // The clocks differ from this day on: the first occurrence that falls
        // while they do.
        if (!wall) {
            shift.firstOther = shiftOn(day).first;
            break;
        }
        const std::optional<DateTime> o = wall->firstAtOrAfter(wallStart, day);
        if (!o || *o > end) break;
        const auto [local, s] = shiftOn(*o);
        if (s != shift.seconds) {
            shift.firstOther = local;
            break;
        }
        day = o->datePart();
    }
    return shift;
}

bool edgeBlank(QChar ch) {
    const char16_t u = ch.unicode();
    return u == u' ' || u == u'\t' || u == u'\v' || u == u'\f' || u == 0xFEFF;
}

// A text value as libical carries it through a file and back: its writer
// drops the control characters a calendar's text has no place for (all but
// the tab and the line breaks), and its reader the blanks at the value's
// edges (and Qt a byte-order mark at the start). A text read is made so at
// once, so that what Velmora writes of it reads back the same.
QString carriedText(QString text) {
    text.removeIf([](QChar ch) {
        const char16_t u = ch.unicode();
        return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0x7F;
    });
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && edgeBlank(text[from])) ++from;
    while (to > from && edgeBlank(text[to - 1])) --to;
    return from == 0 && to == text.size() ? text : text.sliced(from, to - from);
}

// The event's text: SUMMARY and DESCRIPTION, the description alone when it
// already begins with the summary (as Velmora writes them).
QString messageOf(icalcomponent* c) {
    const QString summary = carriedText(fromUtf8(icalcomponent_get_summary(c)));
    const QString description = carriedText(fromUtf8(icalcomponent_get_description(c)));
    QString text;
    if (description.isEmpty())
        text = summary;
    else if (summary.isEmpty() || carriedText(eachLineBreakAs(description, QLatin1Char('\n'))
                                                  .section(QLatin1Char('\n'), 0, 0)) == summary)
        text = description;
    else
        text = summary % QLatin1Char('\n') % description;
    // Every form of line break (a lone CR, U+2028 ...) as the task stores one.
    return programLineBreaks(eachLineBreakAs(text, QLatin1Char('\n')));
}

// Finds an extension property by name without regard to case; the first match wins. A missing
// property and an empty value give the same empty text.
QString xValue(icalcomponent* c, const char* name) {
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_X_PROPERTY)) {
        const char* n = icalproperty_get_x_name(p);
        if (n && qstricmp(n, name) == 0) return fromUtf8(icalproperty_get_x(p));
    }
    return {};
}

int count(icalcomponent* c, icalproperty_kind kind) {
    return icalcomponent_count_properties(c, kind);
}

// Uses the largest unit that divides evenly: 1440 gives 1 day, 120 gives 2 hours, and 90 stays 90
// minutes.
QString minutesText(int minutes) {
    if (minutes % 1440 == 0) return QStringLiteral("%1 сут.").arg(minutes / 1440);
    if (minutes % 60 == 0) return QStringLiteral("%1 ч").arg(minutes / 60);
    return QStringLiteral("%1 мин.").arg(minutes);
}

// The alarms of an event: the earliest display or sound alarm before the
// start becomes the warning ahead; what else there is, is said.
void readAlarms(icalcomponent* c, ImportEntry& entry, CalendarTask& task, const LocalTime& start,
                icalcomponent* calendar) {
    std::vector<int> aheads;
    for (icalcomponent* a = icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT); a;
         a = icalcomponent_get_next_component(c, ICAL_VALARM_COMPONENT)) {
        icalproperty* action = icalcomponent_get_first_property(a, ICAL_ACTION_PROPERTY);
        const icalproperty_action kind =
            action ? icalproperty_get_action(action) : ICAL_ACTION_NONE;
        if (kind == ICAL_ACTION_PROCEDURE) {
            QString what;
            if (icalproperty* at = icalcomponent_get_first_property(a, ICAL_ATTACH_PROPERTY)) {
                if (icalattach* attach = icalproperty_get_attach(at);
                    attach && icalattach_get_is_url(attach))
                    what = QStringLiteral(" ") % quoted(fromUtf8(icalattach_get_url(attach)));
            }
            entry.warnings
                << QStringLiteral("напоминание с запуском программы%1 не перенесено").arg(what);
            continue;
        }
        if (kind == ICAL_ACTION_EMAIL) {
            entry.warnings << QStringLiteral("напоминание письмом не перенесено");
            continue;
        }
        icalproperty* tp = icalcomponent_get_first_property(a, ICAL_TRIGGER_PROPERTY);
        if (!tp) continue;
        if (kind == ICAL_ACTION_AUDIO) task.sound = true;
        // Another calendar's display alarm that repeats every few minutes
        // is a reminder that comes back (Velmora's own property says more).
        if (kind == ICAL_ACTION_DISPLAY && xValue(c, PropertyUntilDone).isEmpty()) {
            icalproperty* rp = icalcomponent_get_first_property(a, ICAL_REPEAT_PROPERTY);
            icalproperty* dp = icalcomponent_get_first_property(a, ICAL_DURATION_PROPERTY);
            if (rp && dp && icalproperty_get_repeat(rp) > 0) {
                const int every = icaldurationtype_as_int(icalproperty_get_duration(dp)) / 60;
                if (every >= 1 && every <= TaskOptions::MaxUntilDoneMinutes)
                    task.untilDone = static_cast<std::int16_t>(every);
            }
        }
        const icaltriggertype trigger = icalproperty_get_trigger(tp);
        std::int64_t seconds = 0;
        if (!icaltime_is_null_time(trigger.time)) {
            QString error;
            const std::optional<LocalTime> at = localTime(tp, trigger.time, calendar, error);
            if (!at) {
                entry.warnings << QStringLiteral("напоминание не перенесено: ") % error;
                continue;
            }
            seconds = at->at.seconds() - start.at.seconds();
        } else {
            icalparameter* rel = icalproperty_get_first_parameter(tp, ICAL_RELATED_PARAMETER);
            if (rel && icalparameter_get_related(rel) == ICAL_RELATED_END) {
                entry.warnings << QStringLiteral(
                    "напоминание относительно конца события не перенесено");
                continue;
            }
            seconds = icaldurationtype_as_int(trigger.duration);
        }
        if (seconds > 0) {
            entry.warnings << QStringLiteral("напоминание через %1 после начала не перенесено")
                                  .arg(minutesText(static_cast<int>(
                                      std::min<std::int64_t>(seconds / 60, 1 << 20))));
            continue;
        }
        const std::int64_t minutes = -seconds / 60;
        if (minutes > 0)
            aheads.push_back(static_cast<int>(std::min<std::int64_t>(minutes, 1 << 20)));
    }
    if (aheads.empty()) return;
    std::sort(aheads.begin(), aheads.end(), std::greater<>());
    task.aheadMinutes = aheads.front();
    for (std::size_t i = 1; i < aheads.size(); ++i) {
        if (aheads[i] != aheads.front())
            entry.warnings << QStringLiteral(
                                  "ещё одно напоминание, за %1, не перенесено: "
                                  "Velmora напомнит заранее один раз, за %2")
                                  .arg(minutesText(aheads[i]), minutesText(aheads.front()));
    }
}

// Keeps an event together with the calendar it stands in, because its zone names are looked up
// there. Both pointers are borrowed from the parsed tree.
struct Component {
    icalcomponent* c;
    icalcomponent* calendar;
};

class Reader {
  public:
    Reader(const ReadOptions& options, DateTime today) : options_(options), today_(today) {}

    void read(icalcomponent* root, CalendarFile& file);

  private:
    ImportEntry convert(const Component& comp);
    void readStart(const Component& comp, ImportEntry& entry);
    bool readText(icalcomponent* c, ImportEntry& entry, CalendarTask& task) const;
    bool readZone(const LocalTime& start, const icalrecurrencetype& rule, ImportEntry& entry,
                  DateTime& at, std::int64_t& shiftSeconds) const;

    const ReadOptions& options_;
    DateTime today_;
    // The occurrences other events of the file move, by UID: left out of it.
    QHash<QString, std::vector<DateTime>> moved_;
};

QString uidOf(icalcomponent* c) {
    QString uid = fromUtf8(icalcomponent_get_uid(c));
    if (!uid.isEmpty()) return uid;
    // Without a UID the event is known by its content, so that reading the
    // same file again finds it.
    const IcalString text(icalcomponent_as_ical_string_r(c));
    // The hash covers the whole event, so the same content always gives the same UID, and any
    // change to the event makes it a new one.
    return QStringLiteral("velmora-content-") %
           QString::fromLatin1(
               QCryptographicHash::hash(QByteArrayView(text.get()), QCryptographicHash::Sha1)
                   .toHex());
}

void Reader::read(icalcomponent* root, CalendarFile& file) {
    std::vector<Component> components;
    std::vector<icalcomponent*> calendars;
    if (icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT) {
        calendars.push_back(root);
    } else {
        for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT);
             c; c = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
            calendars.push_back(c);
    }
    for (icalcomponent* cal : calendars) {
        for (icalcomponent* c = icalcomponent_get_first_component(cal, ICAL_ANY_COMPONENT); c;
             c = icalcomponent_get_next_component(cal, ICAL_ANY_COMPONENT)) {
            const icalcomponent_kind kind = icalcomponent_isa(c);
            if (kind == ICAL_VEVENT_COMPONENT || kind == ICAL_VTODO_COMPONENT)
                components.push_back({c, cal});
        }
    }
    // The occurrences that other events of the same UID move or cancel.
    QHash<QString, int> masters;
    for (const Component& comp : components) {
        if (!icalcomponent_get_first_property(comp.c, ICAL_RECURRENCEID_PROPERTY))
            masters.insert(fromUtf8(icalcomponent_get_uid(comp.c)), 0);
    }
    for (const Component& comp : components) {
        icalproperty* r = icalcomponent_get_first_property(comp.c, ICAL_RECURRENCEID_PROPERTY);
        const QString uid = fromUtf8(icalcomponent_get_uid(comp.c));
        if (!r || uid.isEmpty() || !masters.contains(uid)) continue;
        QString error;
        if (const auto at = localTime(r, icalproperty_get_recurrenceid(r), comp.calendar, error))
            moved_[uid].push_back(at->at);
    }

    QHash<QString, int> seen;  // UID -> the number of its report line
    for (const Component& comp : components) {
        ImportEntry entry = convert(comp);
        const int line = static_cast<int>(file.entries.size()) + 1;
        if (const auto it = seen.constFind(entry.uid); it != seen.cend()) {
            entry.task.reset();
            entry.notImported =
                QStringLiteral("UID повторяется: это событие уже было в файле (строка отчёта %1)")
                    .arg(*it);
        } else {
            seen.insert(entry.uid, line);
        }
        file.entries.push_back(std::move(entry));
    }
}

ImportEntry Reader::convert(const Component& comp) {
    icalcomponent* c = comp.c;
    ImportEntry entry;
    entry.uid = uidOf(c);
    entry.title = reportText(fromUtf8(icalcomponent_get_summary(c)));
    if (entry.title.isEmpty()) entry.title = QStringLiteral("(без названия)");

    for (icalproperty* e = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY); e;
         e = icalcomponent_get_next_property(c, ICAL_XLICERROR_PROPERTY))
        entry.warnings << QStringLiteral("строка файла не прочитана: ") %
                              quoted(fromUtf8(icalproperty_get_xlicerror(e)));

    const icalproperty_status status = icalcomponent_get_status(c);
    icalerror_clear_errno();
    if (icalcomponent_isa(c) == ICAL_VTODO_COMPONENT &&
        (status == ICAL_STATUS_COMPLETED ||
         icalcomponent_get_first_property(c, ICAL_COMPLETED_PROPERTY))) {
        entry.notImported = QStringLiteral("дело уже выполнено");
        return entry;
    }
    if (icalproperty* r = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY)) {
        // One occurrence of a repeating event, moved or cancelled: left out of
        // that event (Reader::read), and a task of its own when moved.
        entry.uid = entry.uid % QStringLiteral(";RECURRENCE-ID=") %
                    fromUtf8(icalproperty_get_value_as_string(r));
        if (moved_.contains(fromUtf8(icalcomponent_get_uid(c)))) {
            if (status == ICAL_STATUS_CANCELLED) {
                entry.notImported = QStringLiteral("повторение отменено: оно исключено из задачи");
                return entry;
            }
            entry.warnings << QStringLiteral("перенесённое повторение: отдельная задача");
        }
    }
    if (status == ICAL_STATUS_CANCELLED) {
        entry.notImported = QStringLiteral("событие отменено");
        return entry;
    }
    readStart(comp, entry);
    return entry;
}

// The start of an event (DTSTART) or the due time of a to-do (DUE), in
// local time; nothing, with the reason in the entry, when there is none.
std::optional<LocalTime> startOf(const Component& comp, ImportEntry& entry) {
    icalcomponent* c = comp.c;
    const bool todo = icalcomponent_isa(c) == ICAL_VTODO_COMPONENT;
    icalproperty* sp =
        icalcomponent_get_first_property(c, todo ? ICAL_DUE_PROPERTY : ICAL_DTSTART_PROPERTY);
    if (!sp) {
        entry.notImported = todo ? QStringLiteral("у дела нет срока (DUE)")
                                 : QStringLiteral("у события нет времени начала (DTSTART)");
        return std::nullopt;
    }
    QString error;
    std::optional<LocalTime> start = localTime(
        sp, todo ? icalproperty_get_due(sp) : icalproperty_get_dtstart(sp), comp.calendar, error);
    if (!start) entry.notImported = QStringLiteral("время начала не перенести: ") % error;
    return start;
}

// What differs from the calendar whatever the repeat: an all-day event, the
// seconds, the rules and dates a task cannot keep.
void startWarnings(icalcomponent* c, const LocalTime& start, ImportEntry& entry) {
    if (start.date)
        entry.warnings << QStringLiteral("событие на весь день: задача сработает в 00:00");
    else if (start.at.second() != 0)
        entry.warnings << QStringLiteral("секунды времени начала отброшены");
    if (count(c, ICAL_RRULE_PROPERTY) > 1)
        entry.warnings << QStringLiteral(
            "второе правило повторения не перенесено: "
            "по его дням задача не сработает");
    if (count(c, ICAL_RDATE_PROPERTY) > 0)
        entry.warnings << QStringLiteral("отдельные даты повторения (RDATE) не перенесены");
    if (count(c, ICAL_EXRULE_PROPERTY) > 0)
        entry.warnings << QStringLiteral(
            "правило исключений (EXRULE) не перенесено: в эти дни задача сработает");
}

// Velmora's own properties of a task it wrote (every N minutes, paused,
// wake, until marked done) and the event's priority.
void readOwnProperties(icalcomponent* c, CalendarTask& task) {
    bool ok = false;
    const int every = xValue(c, PropertyEvery).toInt(&ok);
    if (ok && every >= 1 && every <= 1440) task.every = static_cast<std::int16_t>(every);
    task.paused =
        xValue(c, PropertyPaused).compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
    task.wake = xValue(c, PropertyWake).compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
    // PRIORITY 1 to 4 is high in the standard's three levels.
    if (icalproperty* pp = icalcomponent_get_first_property(c, ICAL_PRIORITY_PROPERTY)) {
        const int priority = icalproperty_get_priority(pp);
        task.important = priority >= 1 && priority <= 4;
    }
    const int untilDone = xValue(c, PropertyUntilDone).toInt(&ok);
    if (ok && untilDone >= 1 && untilDone <= TaskOptions::MaxUntilDoneMinutes)
        task.untilDone = static_cast<std::int16_t>(untilDone);
}

// A date-time of an acknowledgement or a snooze as local wall time: UTC
// converted, floating as it is.
std::optional<DateTime> ackMoment(const icaltimetype& t) {
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t) || t.is_date) return std::nullopt;
    if (icaltime_is_utc(t))
        return localWallTime(icaltime_as_timet_with_zone(t, icaltimezone_get_utc_timezone()));
    return wallTimeOf(t);
}

std::optional<DateTime> ackMoment(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    const icaltimetype t = icaltime_from_string(text.toLatin1().constData());
    icalerror_clear_errno();
    return ackMoment(t);
}

void later(std::optional<DateTime>& kept, const std::optional<DateTime>& found) {
    if (found && (!kept || *kept < *found)) kept = found;
}

// How far the event's reminders were seen to on any device: the latest
// ACKNOWLEDGED of its alarms and its X-MOZ-LASTACK; the latest of its
// snooze times (Thunderbird names a repeating event's X-MOZ-SNOOZE-TIME-N).
void readAcknowledged(icalcomponent* c, CalendarTask& task) {
    for (icalcomponent* a = icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT); a;
         a = icalcomponent_get_next_component(c, ICAL_VALARM_COMPONENT))
        if (icalproperty* p = icalcomponent_get_first_property(a, ICAL_ACKNOWLEDGED_PROPERTY))
            later(task.acknowledged, ackMoment(icalproperty_get_acknowledged(p)));
    const qsizetype snoozeLength = qstrlen(PropertySnoozeTime);
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_X_PROPERTY)) {
        const QByteArray name(icalproperty_get_x_name(p) ? icalproperty_get_x_name(p) : "");
        const QString value = fromUtf8(icalproperty_get_x(p));
        if (name.compare(PropertyLastAck, Qt::CaseInsensitive) == 0)
            later(task.acknowledged, ackMoment(value));
        else if (name.left(snoozeLength).compare(PropertySnoozeTime, Qt::CaseInsensitive) == 0)
            later(task.snoozedUntil, ackMoment(value));
    }
}

// The rule's UNTIL in the local clock, the one the task runs by: a UNTIL in
// UTC, or in the event's own zone, as the local time it names.
void untilAsLocal(icalrecurrencetype& rule, icaltimezone* zone) {
    if (icaltime_is_null_time(rule.until) || rule.until.is_date) return;
    if (!zone && !icaltime_is_utc(rule.until)) return;  // floating: as it is
    icaltimezone* uz = icaltime_is_utc(rule.until) ? icaltimezone_get_utc_timezone() : zone;
    rule.until = floatingMoment(localWallTime(icaltime_as_timet_with_zone(rule.until, uz)));
}

// The moments the rule leaves out, in local time, without seconds: its
// EXDATEs (a date alone: that day's occurrence; one in the event's zone
// shifted as the occurrences are) and the occurrences other events move.
std::vector<DateTime> exceptionsOf(const Component& comp, const LocalTime& start, DateTime at,
                                   std::int64_t shiftSeconds, const std::vector<DateTime>& moved,
                                   ImportEntry& entry) {
    std::vector<DateTime> exceptions;
    icalcomponent* c = comp.c;
    for (icalproperty* x = icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY); x;
         x = icalcomponent_get_next_property(c, ICAL_EXDATE_PROPERTY)) {
        QString error;
        const std::optional<LocalTime> lx =
            localTime(x, icalproperty_get_exdate(x), comp.calendar, error);
        if (!lx) {
            entry.warnings << QStringLiteral("исключённая дата не перенесена: ") % error;
            continue;
        }
        DateTime e =
            lx->date ? DateTime::fromSeconds(lx->at.seconds() + at.timePart().seconds()) : lx->at;
        if (lx->zone && lx->zone == start.zone && !start.date)
            e = DateTime::fromSeconds(wallTimeOf(lx->value).seconds() + shiftSeconds);
        exceptions.push_back(DateTime::fromSeconds(e.seconds() - e.second()));
    }
    for (const DateTime m : moved)
        exceptions.push_back(DateTime::fromSeconds(m.seconds() - m.second()));
    std::sort(exceptions.begin(), exceptions.end());
    exceptions.erase(std::unique(exceptions.begin(), exceptions.end()), exceptions.end());
    return exceptions;
}

// A rule every few minutes or hours: the task's own every-N-minutes from its
// time each day, when nothing else limits it; false, with the reason, else.
bool everyFewMinutes(const icalrecurrencetype& rule, const std::vector<DateTime>& exceptions,
                     DateTime at, ImportEntry& entry, CalendarTask& task) {
    const std::int64_t minutes = std::int64_t{rule.interval < 1 ? 1 : rule.interval} *
                                 (rule.freq == ICAL_HOURLY_RECURRENCE ? 60 : 1);
    if (hasParts(rule) || rule.count != 0 || !icaltime_is_null_time(rule.until) || minutes > 1440 ||
        !exceptions.empty()) {
        entry.notImported = QStringLiteral(
            "повторение каждые несколько минут или часов с ограничениями (дни, часы, "
            "число повторов, конец, исключения) не переносится");
        return false;
    }
    task.type = TypeFromDate;
    task.every = static_cast<std::int16_t>(minutes);
    if (at.timePart().seconds() >= minutes * 60)
        entry.warnings << QStringLiteral(
                              "повторы каждые %1 каждый день начинаются в %2: "
                              "повторы события между 00:00 и %2 не сработают")
                              .arg(minutesText(static_cast<int>(minutes)), timeText(at));
    return true;
}

// The task type that says a daily or weekly rule exactly (as Velmora's own
// export hints), else a rule task.
void chooseType(const icalrecurrencetype& rule, const QString& hint, DateTime at, DateTime today,
                CalendarTask& task) {
    const bool started = at.datePart() <= today.datePart();
    if (hint.compare(QLatin1String("RULE"), Qt::CaseInsensitive) == 0) {
        task.type = TypeFromDate;
        task.rule = ruleText(rule);
    } else if (task.exceptions.empty() && rule.freq == ICAL_DAILY_RECURRENCE && plain(rule) &&
               !hasParts(rule)) {
        task.type = hint.compare(QLatin1String("DAILY"), Qt::CaseInsensitive) == 0 && started
                        ? TypeDaily
                        : TypeFromDate;
        if (task.type == TypeDaily) task.date.clear();
    } else if (const std::optional<int> day = plainWeekday(rule, at);
               task.exceptions.empty() && day && started) {
        task.type = TypeOnWeekday;
        task.weekday = static_cast<std::int16_t>(*day);
        task.date.clear();
    } else {
        task.type = TypeFromDate;
        task.rule = ruleText(rule);
    }
}

// The event's text and program; false, with the reason, when there is
// nothing to show or the text is too long.
bool Reader::readText(icalcomponent* c, ImportEntry& entry, CalendarTask& task) const {
    task.message = messageOf(c);
    if (task.message.size() > MaxImportedMessage) {
        entry.notImported = QStringLiteral("текст длиннее %1 знаков").arg(MaxImportedMessage);
        return false;
    }
    const QString program = xValue(c, PropertyProgram);
    if (!program.isEmpty()) {
        if (options_.importPrograms) {
            task.program = carriedText(eachLineBreakAs(program, QLatin1Char(' ')));
            entry.warnings << QStringLiteral("будет запускать программу ") % quoted(program);
        } else {
            entry.warnings << QStringLiteral("программа ") % quoted(program) %
                                  QStringLiteral(" не перенесена (перенести: --import-programs)");
        }
    }
    if (task.message.isEmpty() && task.program.isEmpty()) {
        entry.notImported = QStringLiteral("нет текста: задаче нечего показать");
        return false;
    }
    return true;
}

// A repeating event in a zone of its own: the task keeps the local time of
// its first occurrence, and the warning names the first occurrence whose
// time here differs. False, with the reason, when the local day is another
// and the rule names days. at: the local first time; shiftSeconds: the
// shift kept.
bool Reader::readZone(const LocalTime& start, const icalrecurrencetype& rule, ImportEntry& entry,
                      DateTime& at, std::int64_t& shiftSeconds) const {
    const ZoneShift shift = zoneShift(start, rule, today_);
    shiftSeconds = shift.seconds;
    at = DateTime::fromSeconds(wallTimeOf(start.value).seconds() + shift.seconds);
    if (at.datePart() != wallTimeOf(start.value).datePart() && hasDayParts(rule)) {
        entry.notImported = QStringLiteral(
                                "в поясе %1 событие приходится на другой день, чем здесь: "
                                "его дни недели и месяца не перенести")
                                .arg(zoneName(start.zone));
        return false;
    }
    if (shift.firstOther)
        entry.warnings << QStringLiteral(
                              "в поясе %1 часы переводятся не так, как здесь: "
                              "повторы идут по местному времени, в %2, но с %3 "
                              "событие там придётся здесь на %4")
                              .arg(zoneName(start.zone), timeText(at), dateText(*shift.firstOther),
                                   timeText(*shift.firstOther));
    return true;
}

// An event or to-do as a task, one decision at a time: its start, its text,
// what differs whatever the repeat, then once-only, or its rule: the zone,
// UNTIL, the exceptions, every few minutes or the type.
void Reader::readStart(const Component& comp, ImportEntry& entry) {
    icalcomponent* c = comp.c;
    const std::optional<LocalTime> start = startOf(comp, entry);
    if (!start) return;
    CalendarTask task;
    if (!readText(c, entry, task)) return;
    startWarnings(c, *start, entry);
    readOwnProperties(c, task);
    readAcknowledged(c, task);

    icalproperty* rp = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY);
    if (!rp) {
        const DateTime minute = DateTime::fromSeconds(start->at.seconds() - start->at.second());
        task.type = TypeOnDate;
        task.date = dateText(minute);
        task.time = timeText(minute);
        readAlarms(c, entry, task, *start, comp.calendar);
        entry.task = task;
        return;
    }
    icalrecurrencetype rule = icalproperty_get_rrule(rp);
    icalerror_clear_errno();
    if (rule.freq == ICAL_NO_RECURRENCE) {
        entry.notImported = QStringLiteral("правило повторения не прочитано");
        return;
    }
    if (rule.freq == ICAL_SECONDLY_RECURRENCE) {
        entry.notImported =
            QStringLiteral("повторение каждые несколько секунд: задачи проверяются раз в минуту");
        return;
    }

    DateTime at = start->at;
    std::int64_t shiftSeconds = 0;
    const bool zoned = start->zone && !start->date;
    if (zoned && !readZone(*start, rule, entry, at, shiftSeconds)) return;
    untilAsLocal(rule, zoned ? start->zone : nullptr);
    at = DateTime::fromSeconds(at.seconds() - at.second());
    task.date = dateText(at);
    task.time = timeText(at);

    const std::vector<DateTime> exceptions = exceptionsOf(
        comp, *start, at, shiftSeconds, moved_.value(fromUtf8(icalcomponent_get_uid(c))), entry);
    if (rule.freq == ICAL_MINUTELY_RECURRENCE || rule.freq == ICAL_HOURLY_RECURRENCE) {
        if (!everyFewMinutes(rule, exceptions, at, entry, task)) return;
    } else {
        task.exceptions = exceptions;
        chooseType(rule, xValue(c, PropertyType), at, today_, task);
    }
    readAlarms(c, entry, task, *start, comp.calendar);
    entry.task = task;
}

}  // namespace

QString reportText(const QString& text, qsizetype max) {
    QString out;
    // One more than max leaves room for the ellipsis that marks a cut.
    out.reserve(std::min(text.size(), max + 1));
    for (const QChar ch : text) {
        // Tested before a character is added and counts only those kept: with max 3, "abcd"
        // becomes "abc" and the ellipsis.
        if (out.size() >= max) {
            out += QChar(0x2026);
            break;
        }
        const char16_t u = ch.unicode();
        // Direction overrides and isolates would turn the rest of the line.
        if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E ||
            u == 0x200F)
            continue;
        // Control characters and line breaks become blanks, so text from a file cannot split a
        // report line in two.
        if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0x2028 || u == 0x2029)
            out += QLatin1Char(' ');
        else
            out += ch;
    }
    return out.trimmed();
}

QString readCalendarBytes(const QString& path, QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("не удалось открыть файл %1 (%2)")
            .arg(path, fileErrorText(path, file));
    const QString tooLarge =
        QStringLiteral("файл %1 больше %2 МБ — это слишком много для файла календаря")
            .arg(path)
            .arg(MaxCalendarBytes / (1024 * 1024));
    if (!file.isSequential() && file.size() > MaxCalendarBytes) return tooLarge;
    bytes = file.read(MaxCalendarBytes + 1);
    if (bytes.size() > MaxCalendarBytes) {
        bytes.clear();
        return tooLarge;
    }
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("не удалось прочитать файл %1 (%2)")
            .arg(path, fileErrorText(path, file));
    return {};
}

CalendarFile readCalendar(QByteArrayView bytes, const ReadOptions& options, DateTime today) {
    CalendarFile file;
    // The three bytes of a UTF-8 mark would otherwise stand before BEGIN and make the first line
    // fail the test.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);
    file.error = refusalOf(bytes);
    if (!file.error.isEmpty()) return file;
    prepareLibical();
    const QByteArray text = bytes.toByteArray();  // libical reads a C string
    IcalComponentPtr root(icalparser_parse_string(text.constData()));
    icalerror_clear_errno();
    if (!root) {
        file.error = QStringLiteral("файл iCalendar не прочитан: он повреждён");
        return file;
    }
    // The reader borrows pointers from the tree, which root owns until this function returns. The
    // entries hold only copied values and outlive it.
    Reader(options, today).read(root.get(), file);
    return file;
}

}  // namespace velmora
