// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ical/calendarreader.h"
#include "ical/calendarwriter.h"
#include "tasks/clstasks.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <ctime>
#include <optional>
#include <vector>

namespace velmora {

class TaskStore;

// What became of one event of a file.
struct ImportOutcome {
    std::optional<std::int16_t> id;  // added as this task
    QString notImported;             // else why
    QStringList warnings;            // what else differs from the event
    bool operator==(const ImportOutcome&) const = default;
};

// Adds the task of each entry to the task file, all in one transaction (a
// failure adds none and throws AppError), and notes each UID: an event
// whose UID was imported before, or that is a task of this very file written
// out, is not added again. A task is refused as --add refuses it: one the
// editor's OK would refuse, or that would never fire counting from
// firstMinute (the first minute still to check). Entries the reader skipped
// keep their reason. One outcome an entry, in their order.
std::vector<ImportOutcome> addImportedTasks(const TaskStore& store,
                                            const std::vector<ImportEntry>& entries,
                                            DateTime firstMinute);

// The report of an import: one line an event, "N. «title»: добавлена задача
// ID" or "N. «title»: пропущено — why", each with what differs after it,
// then a summary line.
QString importReport(const std::vector<ImportEntry>& entries,
                     const std::vector<ImportOutcome>& outcomes);
// The numbers of the summary line.
struct ImportCounts {
    int added = 0;
    int notImported = 0;
};
ImportCounts importCounts(const std::vector<ImportOutcome>& outcomes);

// The plain values of a calendar event written into a new task, through its
// writers (the way back of calendarTaskOf).
void fillFromCalendar(const CalendarTask& from, clsTask& task);

}  // namespace velmora
