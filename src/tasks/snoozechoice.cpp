// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/snoozechoice.h"

namespace velmora {

const std::vector<SnoozeSpan>& snoozeSpans() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const std::vector<SnoozeSpan> spans = {
        {5, QStringLiteral("Отложить на 5 минут")},   {10, QStringLiteral("Отложить на 10 минут")},
        {15, QStringLiteral("Отложить на 15 минут")}, {30, QStringLiteral("Отложить на 30 минут")},
        {60, QStringLiteral("Отложить на час")},      {180, QStringLiteral("Отложить на 3 часа")},
    };
    return spans;
}

DateTime snoozeDueIn(DateTime now, int minutes) {
    // Counting in whole minutes drops the seconds: 5 minutes from 10:00:45 is 10:05:00.
    return DateTime::fromMinuteNumber(now.minuteNumber() + minutes);
}

DateTime snoozeDueTomorrow(DateTime now) {
    return DateTime::fromMinuteNumber(now.minuteNumber() + MinutesPerDay);
}

std::optional<DateTime> snoozeDueAt(DateTime now, QStringView timeOfDay) {
    const QStringView text = timeOfDay.trimmed();
    // A time of day alone, hours and minutes: no date, no seconds.
    if (text.count(u':') != 1) return std::nullopt;
    const std::optional<DateTime> time = parseDateText(text);
    // A value that carries a day part is refused, as only a time within one day is wanted.
    if (!time || time->days() != 0) return std::nullopt;
    DateTime due = DateTime::fromSeconds(now.datePart().seconds() + time->seconds());
    // The current minute counts as past: at 14:30:20 a typed 14:30 means tomorrow, while 14:31 is
    // still today.
    if (due <= now.minuteStart()) due = DateTime::fromSeconds(due.seconds() + SecondsPerDay);
    return due;
}

}  // namespace velmora
