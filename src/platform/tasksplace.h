// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace velmora {

// Where this user's tasks.mdb lives.
//
// Beside the program when this user may write in the program's folder (a
// build, a per-user install, any folder of one's own: each folder its own
// Velmora); there the file is never created, a missing one is an error of
// its own. Otherwise (a system install, e.g. /usr/bin) in the user's data
// folder, "$XDG_DATA_HOME/velmora" or "$HOME/.local/share/velmora" when
// XDG_DATA_HOME is unset, empty or not an absolute path (the XDG rule); that
// folder and an empty task file are made on first use. The folder the
// install rules put the program in (/usr/bin for the Debian package) is a
// system install for everyone, also for root, who may write every folder.
struct TasksPlace {
    QString folder;         // the folder of tasks.mdb, no trailing slash
    bool userData = false;  // the user's data folder, made on first use
};

// The rule above on given facts: the program's folder, whether it is this
// user's own (writable by the user and not the system install's folder),
// and the values of XDG_DATA_HOME and HOME.
TasksPlace chooseTasksPlace(const QString& programFolder, bool ownFolder,
                            const QString& xdgDataHome, const QString& home);

// This user's home folder: HOME when it is set and not empty, else the
// password database's entry for the real user ID ("" when it has none).
QString homeFolder();

// The rule for this process: access(2) for the program's folder, compared
// with systemFolder (the install's program folder, VELMORA_SYSTEM_BINDIR in
// main), the environment for the rest.
TasksPlace tasksPlace(const QString& programFolder, const QString& systemFolder);

// Makes the user's data folder (mode 0700, parents as needed) when the place
// is one; nothing for a program folder. Throws AppError 75 naming the folder
// and the system's reason when it cannot be made.
void makeTasksFolder(const TasksPlace& place);

// Gives the finished file `made` its place `path` as a second name, unless a
// file of that name is there already: that one is kept as it is and is no
// failure (another start may have made it since the caller looked). 0, or
// the system's error number.
int linkIntoPlace(const QString& made, const QString& path);

}  // namespace velmora
