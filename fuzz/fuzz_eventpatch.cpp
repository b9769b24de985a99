// SPDX-License-Identifier: GPL-3.0-or-later
// Putting a task's values into the event a calendar server sent, over any
// server text: it never fails; what it gives back is empty (ours is sent
// whole) or a calendar that the reader reads again.
#include "fuzzclock.h"
#include "ical/calendarreader.h"
#include "ical/calendarwriter.h"
#include "sync/eventpatch.h"

#include <cstddef>
#include <cstdint>

using namespace velmora;

namespace {

const DateTime Today = DateTime::fromDate(2027, 1, 4);

CalendarTask theTask() {
    CalendarTask t;
    t.type = TypeDaily;
    t.time = QStringLiteral("09:30");
    t.message = QStringLiteral("Планёрка\r\nв переговорной");
    t.aheadMinutes = 15;
    t.sound = true;
    t.important = true;
    t.untilDone = 5;
    t.acknowledged = DateTime::fromDate(2027, 1, 3);
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const CalendarTask task = theTask();
    static const QByteArray ours =
        writeCalendar({{1, QStringLiteral("p@example.org"), task}}, Today, 0).text;
    const QByteArray server(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray patched = patchedEvent(server, ours, task, Today);
    if (patched.isEmpty()) return 0;
    if (!patched.startsWith("BEGIN:VCALENDAR")) fuzz::broken("a patched event that is no calendar");
    const CalendarFile again = readCalendar(patched, ReadOptions{}, Today);
    if (again.entries.empty()) fuzz::broken("a patched event the reader finds no event in");
    return 0;
}
