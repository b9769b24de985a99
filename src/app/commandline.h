// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The command line's words: what the arguments ask for (runcommand.h runs it).

#include "app/requestformat.h"
#include "platform/datetime.h"

#include <QString>

#include <QStringList>
#include <string>

#include <cstdint>
#include <variant>
#include <vector>

namespace velmora {

// What the command line printed and the exit status: 0 done, 1 an error
// (a refused task, an unknown ID, a database error, a running program that
// cannot be reached: nothing was changed), 2 bad usage, 3 the outcome is
// unknown (the running program took the request but did not answer in time).
struct CommandLineResult {
    int exitCode = 0;
    QString out;
    QString err;
    // Output already in UTF-8 (the long tables of --list and --next),
    // printed before out.
    std::string outUtf8 = {};
};

// What the arguments ask for. Run: no arguments of ours, start the tray program.
// The longest --snooze: one day.
inline constexpr int MaxSnoozeMinutes = static_cast<int>(MinutesPerDay);
// The most days --agenda shows: a year and a day.
inline constexpr int MaxAgendaDays = 366;

struct Command {
    enum class Kind {
        Run,
        Help,
        Version,
        List,
        Next,
        History,
        Add,
        Remove,
        Export,
        Import,
        Quick,
        Choice,
        Snooze,
        Done,
        Agenda,
        QuickWindow,
        SyncSetup,
        Sync,
        SyncOff,
        WakeStatus
    };
    Kind kind = Kind::Run;
    int count = 10;                         // Next (History: 20, Agenda: days, 7)
    std::int16_t id = 0;                    // Remove, Choice
    TaskChoice choice = TaskChoice::Pause;  // Choice: --pause, --resume, --skip
    AddRequest add;                         // Add
    QString file;                           // Export ("-": standard output), Import
    std::vector<std::int16_t> ids;          // Export: these tasks only; none: all
    bool importPrograms = false;            // Import: keep the programs of Velmora's own property
    QString phrase;                         // Quick: the phrase to read
    bool dryRun = false;                    // Quick: only say what it would add
    bool json = false;                      // Agenda: as JSON
    QString server;                         // SyncSetup: the server's or the calendar's address
    QString user;                           // SyncSetup
    QString passwordFile;                   // SyncSetup: the password's file; empty: the keyring
    bool noAlarms = false;                  // SyncSetup: sync without firing
    QString certificate;  // SyncSetup: the SHA-256 fingerprint of a certificate taken anyway
};

// Parses the arguments after the program's name. Bad usage gives the result
// to print (exit status 2) instead. Arguments that start with one of the
// window toolkit's own options (-session, -platform, -display, ...) are left
// to it: Run.
std::variant<Command, CommandLineResult> parseCommandLine(const QStringList& arguments);

// Bad usage (exit status 2): the message and where the help is.
CommandLineResult usageError(const QString& message);
// An error (exit status 1): the message.
CommandLineResult commandFailure(const QString& message);

}  // namespace velmora
