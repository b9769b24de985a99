// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ical/calendartask.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velmora {

// The largest file read, and the most events and to-dos in one: more can
// never all become tasks (IDs end at 32767), and reading stays within a
// second and a few hundred megabytes.
inline constexpr qsizetype MaxCalendarBytes = 16 * 1024 * 1024;
inline constexpr int MaxCalendarEvents = 20000;
// The longest message taken: it must fit the running program's request.
inline constexpr qsizetype MaxImportedMessage = 16000;

// One VEVENT or VTODO of a file and what it becomes.
struct ImportEntry {
    QString uid;    // the event's UID, or one made from its content when it has none
    QString title;  // its SUMMARY as a report shows it: one line, at most 60 characters
    std::optional<CalendarTask> task;  // nothing: not imported, for the reason below
    QString notImported;
    QStringList warnings;  // what will differ from the calendar, what was not kept
};

struct CalendarFile {
    QString error;  // not empty: the file was refused as a whole, in Russian
    std::vector<ImportEntry> entries;
};

struct ReadOptions {
    // Take the program of Velmora's own property; else it is only shown.
    bool importPrograms = false;
};

// Reads an iCalendar file through libical: for each VEVENT with a start
// (and each VTODO with a due time) its first occurrence in local time, its
// RRULE and EXDATEs, its text from SUMMARY and DESCRIPTION. Nothing is
// reduced silently: what Velmora cannot keep exactly (a second RRULE, RDATE,
// an hourly rule, a zone whose clock changes differ from the machine's for a
// repeating event, an all-day event, a second alarm) is either kept with a
// warning saying what will differ, or skipped with the reason. A file that is
// no iCalendar, one cut in the middle, too large or nested too deep, is
// refused as a whole. today: the local date, for the weekday tasks and for
// the window in which the zones are compared. Local time is the C library's.
CalendarFile readCalendar(QByteArrayView bytes, const ReadOptions& options, DateTime today);

// Reads at most MaxCalendarBytes of a file (more is refused before it is
// read: the file's size, or the bytes a pipe gives); the Russian reason when
// it cannot, naming the file.
QString readCalendarBytes(const QString& path, QByteArray& bytes);

// A text from a file shown on one line of a report: line breaks, tabs and
// other control characters as blanks, direction overrides dropped, at most
// max characters (then "…").
QString reportText(const QString& text, qsizetype max = 60);

}  // namespace velmora
