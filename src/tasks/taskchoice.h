// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/datetime.h"

#include <QString>

#include <optional>

namespace velmora {

class clsTask;

// What the list's row menu and the command line do to a task's options.
enum class TaskChoice {
    Pause,   // never fires until resumed
    Resume,  // fires again from now on; nothing missed is made up
    Skip,    // its next firing does not happen
    Unskip,  // the skipped firing happens after all
};

// The choice's word on the command line and in a request line ("pause",
// "resume", "skip", "unskip"), and back; nothing for another word.
QString taskChoiceWord(TaskChoice choice);
std::optional<TaskChoice> taskChoiceFromWord(QStringView word);

// Whether the task's next firing from firstMinute (the first minute still to
// check) is skipped: a skip that lies ahead.
bool skipsNextFiring(clsTask& task, DateTime firstMinute);

// Applies the choice to the task's options in memory (the caller saves it);
// now is the moment of a resume. Repeating a choice changes nothing and is no
// error. Refused, with the reason in Russian: skipping a paused task or one
// that never fires again. A skip names the first firing from firstMinute by
// the task's schedule; one already ahead stays.
std::optional<QString> applyTaskChoice(clsTask& task, TaskChoice choice, DateTime firstMinute,
                                       DateTime now);

}  // namespace velmora
