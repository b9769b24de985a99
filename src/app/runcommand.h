// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs what the command line asks for (commandline.h reads the words).

#include "app/commandline.h"
#include "app/commandoutput.h"
#include "app/runningprogram.h"
#include "platform/datetime.h"
#include "platform/wakestatus.h"

#include <QString>

#include <functional>
#include <optional>
#include <string_view>

namespace velmora {

class Clock;

// The program's own calculation: the next firing, and that of the schedule
// alone (paused or not, skipping nothing).
NextRunFunction programNextRun();
NextRunFunction programScheduledRun();
// The wake helper this program finds.
QString programWakeHelper();
// The system zone's shownTwiceUntil (platform/clockgaps.h) now.
std::optional<DateTime> zoneShownTwiceUntilNow();

struct CommandLineContext {
    QString folder;  // the folder of tasks.mdb
    const Clock& clock;
    RunningProgram& program;
    NextRunFunction nextRun = programNextRun();
    // Where the clock shows times again after the zone put it back, until
    // when; what the command line knows of a running program that does not
    // tell its first minute still to check.
    std::function<std::optional<DateTime>()> shownTwiceUntil = zoneShownTwiceUntilNow;
    // Starts the tray program for this folder without waiting for it, which
    // then opens its quick window; false (with why) when it could not be
    // started.
    std::function<bool(QString& why)> startWithQuickWindow = {};
    NextRunFunction scheduledRun = programScheduledRun();
    // The wake helper (findWakeHelper: beside the program, else in the
    // package's folder), empty when there is none, and the clock's wake file.
    QString wakeHelper = programWakeHelper();
    QString wakeRtcFile = QString::fromLatin1(WakeRtcFile);
    // Where the --list table goes as it is made (the executable: its
    // standard output, so that it never holds the whole table); without it
    // the table comes back in the result's outUtf8.
    std::function<void(std::string_view)> print = {};
};

// Runs a command other than Run. List and Next read the file, and count the
// next runs from the first minute still to check: the running program's,
// asked through its socket, else the next minute; for a running program that
// does not tell, the end of the hour shown twice (that the zone's rules know)
// while the clock shows it again, with a warning. Add and Remove go to the
// running program when there is one, else to the file.
// Lines of List: ID, the list's three column texts, the next run
// ("dd.MM.yyyy HH:mm" or "Больше не запустится"), separated by tabs. Lines of
// Next: the time, the ID and the message, separated by tabs. History prints
// the journal's newest count entries, oldest first (historyText). Line breaks and
// tabs inside texts are printed as blanks, so that each task is one line.
// Agenda reads the file as Next does and prints today and the days after it
// (agendaText, agendaJson). QuickWindow asks the running program to open its
// quick window, or starts one that opens it, and does not wait for the window.
// List asks the wake helper whether a wake can work when a task wakes the
// computer, and says so after such a task's next run. WakeStatus prints a
// line for the helper, its capability and the clock, then whether a wake
// can be armed: status 0 when it can, 1 when not.
CommandLineResult runCommand(const Command& command, const CommandLineContext& context);

}  // namespace velmora
