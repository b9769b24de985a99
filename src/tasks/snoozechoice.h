// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/datetime.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace velmora {

// How long a reminder can be put off: the choices the journal window offers,
// and the minute a snoozed reminder comes back for each. A reminder comes
// back in the check of that minute, as the day's own tasks of it fire.
struct SnoozeSpan {
    int minutes;
    QString label;  // «Отложить на 10 минут»
};

// 5, 10, 15 and 30 minutes, 1 and 3 hours, in this order.
const std::vector<SnoozeSpan>& snoozeSpans();

// The minute `minutes` after the one `now` lies in.
DateTime snoozeDueIn(DateTime now, int minutes);
// «до завтра»: the same minute tomorrow (local wall time: across a clock
// change it is still the same time of day; one the clock skips comes back in
// the first check after the jump).
DateTime snoozeDueTomorrow(DateTime now);
// «до …»: the time of day typed (hours:minutes), today when that minute is
// still to come, else tomorrow; nothing for a text that is no time of day.
std::optional<DateTime> snoozeDueAt(DateTime now, QStringView timeOfDay);

}  // namespace velmora
