// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ical/calendartask.h"
#include "platform/datetime.h"

#include <QByteArray>

namespace velmora {

// The event the server has (serverText) with this machine's values of the
// task put in, through libical, so that what other clients keep in it
// (attendees, categories, their own X- properties, further alarms, the
// zone) stays as it was. From ours (the event Velmora writes for task):
// DTSTAMP always, and Velmora's own X- properties and the acknowledgements
// (X-MOZ-LASTACK, X-MOZ-SNOOZE-TIME, ACKNOWLEDGED on each alarm) whole;
// the start and repeat (DTSTART, DTEND, DURATION, RRULE, RDATE, EXDATE),
// the text (SUMMARY, DESCRIPTION), the priority and the alarm's trigger and
// repeat, or its sound, only where the task's value differs from what the
// server's event reads as, so an unchanged start keeps its zone. Empty when
// either text holds no event to patch: the caller then sends ours whole.
QByteArray patchedEvent(const QByteArray& serverText, const QByteArray& ours,
                        const CalendarTask& task, DateTime today);

}  // namespace velmora
