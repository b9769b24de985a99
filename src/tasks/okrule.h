// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace velmora {

class clsTask;

// The task editor's rule for its OK button, apart from the dialog so that
// every way of writing a task keeps it: a type that uses a date (on a date,
// from a date) needs a date that parses, and a repeating task needs an
// interval of at least one minute. The time and the weekday take no part.
// Reads TYPE_, then DATE_ (for those types), CYCL_, then FREQ_ (when
// repeating) through the task's readers, as the editor does.
struct OkVerdict {
    bool dateMissing = false;
    bool intervalMissing = false;
    bool accepted() const { return !dateMissing && !intervalMissing; }
};

OkVerdict editorOkVerdict(clsTask& task);

}  // namespace velmora
