// SPDX-License-Identifier: GPL-3.0-or-later
#include "sync/eventpatch.h"

#include "ical/calendarreader.h"
#include "ical/icalptr.h"
#include "tasks/libicalhelpers.h"

#include <QByteArrayView>

#include <initializer_list>
#include <vector>

namespace velmora {

namespace {

// The event itself: the first VEVENT that moves no single occurrence.
icalcomponent* masterEvent(icalcomponent* root) {
    if (!root) return nullptr;
    if (icalcomponent_isa(root) == ICAL_VEVENT_COMPONENT) return root;
    for (icalcomponent* e = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT))
        if (!icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY)) return e;
    return nullptr;
}

void removeAll(icalcomponent* c, icalproperty_kind kind) {
    while (icalproperty* p = icalcomponent_get_first_property(c, kind)) {
        icalcomponent_remove_property(c, p);
        icalproperty_free(p);
    }
}

void copyAll(icalcomponent* from, icalcomponent* to, icalproperty_kind kind) {
    for (icalproperty* p = icalcomponent_get_first_property(from, kind); p;
         p = icalcomponent_get_next_property(from, kind))
        icalcomponent_add_property(to, icalproperty_new_clone(p));
}

// Ours in place of theirs, for each kind.
void replace(icalcomponent* from, icalcomponent* to,
             std::initializer_list<icalproperty_kind> kinds) {
    for (const icalproperty_kind k : kinds) {
        removeAll(to, k);
        copyAll(from, to, k);
    }
}

bool startsWith(const char* name, const char* prefix) {
    return name && qstrnicmp(name, prefix, qstrlen(prefix)) == 0;
}

// The X- properties Velmora owns on an event.
bool ownX(const char* name) {
    return startsWith(name, "X-VELMORA-") || qstricmp(name, PropertyLastAck) == 0 ||
           startsWith(name, PropertySnoozeTime);
}

void replaceOwnX(icalcomponent* from, icalcomponent* to) {
    std::vector<icalproperty*> gone;
    for (icalproperty* p = icalcomponent_get_first_property(to, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(to, ICAL_X_PROPERTY))
        if (ownX(icalproperty_get_x_name(p))) gone.push_back(p);
    for (icalproperty* p : gone) {
        icalcomponent_remove_property(to, p);
        icalproperty_free(p);
    }
    for (icalproperty* p = icalcomponent_get_first_property(from, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(from, ICAL_X_PROPERTY))
        if (ownX(icalproperty_get_x_name(p)))
            icalcomponent_add_property(to, icalproperty_new_clone(p));
}

icalproperty_action actionOf(icalcomponent* alarm) {
    icalproperty* a = icalcomponent_get_first_property(alarm, ICAL_ACTION_PROPERTY);
    return a ? icalproperty_get_action(a) : ICAL_ACTION_NONE;
}

// The trigger's offset before the start in minutes; nothing for another kind.
std::optional<int> aheadOf(icalcomponent* alarm) {
    icalproperty* tp = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
    if (!tp) return std::nullopt;
    const icaltriggertype t = icalproperty_get_trigger(tp);
    if (!icaltime_is_null_time(t.time)) return std::nullopt;
    return -icaldurationtype_as_int(t.duration) / 60;
}

std::vector<icalcomponent*> alarms(icalcomponent* event, icalproperty_action kind) {
    std::vector<icalcomponent*> out;
    for (icalcomponent* a = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT); a;
         a = icalcomponent_get_next_component(event, ICAL_VALARM_COMPONENT))
        if (kind == ICAL_ACTION_NONE || actionOf(a) == kind) out.push_back(a);
    return out;
}

// The server's display alarm the task's warning came from: the one at the
// warning the server's event reads as, else the first.
icalcomponent* displayAlarm(icalcomponent* event, const CalendarTask& server) {
    const std::vector<icalcomponent*> shown = alarms(event, ICAL_ACTION_DISPLAY);
    for (icalcomponent* a : shown)
        if (aheadOf(a).value_or(-1) == server.aheadMinutes.value_or(0)) return a;
    return shown.empty() ? nullptr : shown.front();
}

}  // namespace

QByteArray patchedEvent(const QByteArray& serverText, const QByteArray& ours,
                        const CalendarTask& task, DateTime today) {
    prepareLibical();
    ReadOptions options;
    options.importPrograms = true;
    const CalendarFile read = readCalendar(serverText, options, today);
    if (!read.error.isEmpty() || read.entries.empty() || !read.entries.front().task) return {};
    const CalendarTask& server = *read.entries.front().task;

    IcalComponentPtr theirs(icalparser_parse_string(serverText.constData()));
    IcalComponentPtr mine(icalparser_parse_string(ours.constData()));
    // What goes back must be a calendar as the server's was: where libical
    // makes another root of the server's text than our reader saw (a broken
    // nesting read as a bare component), ours is sent whole instead.
    const bool calendar = theirs && icalcomponent_isa(theirs.get()) == ICAL_VCALENDAR_COMPONENT;
    icalcomponent* to = calendar ? masterEvent(theirs.get()) : nullptr;
    icalcomponent* from = masterEvent(mine.get());
    if (!to || !from) {
        icalerror_clear_errno();
        return {};
    }

    replace(from, to, {ICAL_DTSTAMP_PROPERTY});
    if (icalcomponent_get_first_property(to, ICAL_LASTMODIFIED_PROPERTY)) {
        removeAll(to, ICAL_LASTMODIFIED_PROPERTY);
        if (icalproperty* stamp = icalcomponent_get_first_property(from, ICAL_DTSTAMP_PROPERTY))
            icalcomponent_add_property(
                to, icalproperty_new_lastmodified(icalproperty_get_dtstamp(stamp)));
    }
    replaceOwnX(from, to);
    if (task.type != server.type || task.date != server.date || task.time != server.time ||
        task.every != server.every || task.weekday != server.weekday || task.rule != server.rule ||
        task.exceptions != server.exceptions)
        replace(
            from, to,
            {ICAL_DTSTART_PROPERTY, ICAL_DTEND_PROPERTY, ICAL_DURATION_PROPERTY,
             ICAL_RRULE_PROPERTY, ICAL_RDATE_PROPERTY, ICAL_EXDATE_PROPERTY, ICAL_EXRULE_PROPERTY});
    if (task.message != server.message)
        replace(from, to, {ICAL_SUMMARY_PROPERTY, ICAL_DESCRIPTION_PROPERTY});
    if (task.important != server.important) replace(from, to, {ICAL_PRIORITY_PROPERTY});

    // The alarm: Velmora's display alarm's trigger and repeat in the one the
    // warning came from (or a new one), its sound alarm added or taken away.
    icalcomponent* ourShown = displayAlarm(from, task);
    if (task.aheadMinutes.value_or(0) != server.aheadMinutes.value_or(0) ||
        task.untilDone != server.untilDone) {
        if (icalcomponent* shown = displayAlarm(to, server); shown && ourShown)
            replace(ourShown, shown,
                    {ICAL_TRIGGER_PROPERTY, ICAL_REPEAT_PROPERTY, ICAL_DURATION_PROPERTY});
        else if (ourShown)
            icalcomponent_add_component(to, icalcomponent_new_clone(ourShown));
    }
    if (task.sound != server.sound) {
        for (icalcomponent* a : alarms(to, ICAL_ACTION_AUDIO)) {
            icalcomponent_remove_component(to, a);
            icalcomponent_free(a);
        }
        for (icalcomponent* a : alarms(from, ICAL_ACTION_AUDIO))
            icalcomponent_add_component(to, icalcomponent_new_clone(a));
    }
    // Seen to: every alarm of the event says so, the other clients' too.
    if (task.acknowledged != server.acknowledged) {
        for (icalcomponent* a : alarms(to, ICAL_ACTION_NONE)) {
            removeAll(a, ICAL_ACKNOWLEDGED_PROPERTY);
            if (ourShown) copyAll(ourShown, a, ICAL_ACKNOWLEDGED_PROPERTY);
        }
    }

    const IcalString text(icalcomponent_as_ical_string_r(theirs.get()));
    return text ? QByteArray(text.get()) : QByteArray();
}

}  // namespace velmora
