// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/okrule.h"

#include "platform/datetime.h"
#include "tasks/clstask.h"

namespace velmora {

// Sets two independent flags from the task's fields, so a dated periodic task can fail both at
// once; other types and cycles leave their flag false.
OkVerdict editorOkVerdict(clsTask& task) {
    OkVerdict verdict;
    const std::int16_t type = task.TYPE_();
    if (type == TypeFromDate || type == TypeOnDate) {
        const QString date = task.DATE_();
        verdict.dateMissing = date.isEmpty() || !acceptsDateText(date);
    }
    if (task.CYCL_() == CyclePeriodic) verdict.intervalMissing = task.FREQ_() == 0;
    return verdict;
}

}  // namespace velmora
