// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/taskchoice.h"

#include "tasks/clstask.h"
#include "tasks/nextrun.h"

namespace velmora {

namespace {

// Translates task choices to and from their words and applies them to a task's options. Both
// translations search one table, so a new choice needs a row there as well as a case in
// applyTaskChoice. Skipping relies on scheduledFiring to find the minute to store and, later, to
// tell whether that stored minute is still the next firing.
struct Word {
    TaskChoice choice;
    const char* word;
};
constexpr Word Words[] = {{TaskChoice::Pause, "pause"},
                          {TaskChoice::Resume, "resume"},
                          {TaskChoice::Skip, "skip"},
                          {TaskChoice::Unskip, "unskip"}};

}  // namespace

QString taskChoiceWord(TaskChoice choice) {
    for (const Word& w : Words)
        if (w.choice == choice) return QString::fromLatin1(w.word);
    return {};
}

std::optional<TaskChoice> taskChoiceFromWord(QStringView word) {
    for (const Word& w : Words)
        if (word == QLatin1String(w.word)) return w.choice;
    return std::nullopt;
}

bool skipsNextFiring(clsTask& task, DateTime firstMinute) {
    const TaskOptions& o = task.OPTIONS();
    // A skip at 09:00 no longer counts once firstMinute is 09:01; one equal to firstMinute still
    // does.
    if (o.paused || !o.skippedFiring || *o.skippedFiring < firstMinute) return false;
    const std::optional<NextFiring> n = scheduledFiring(task, firstMinute);
    // The stored minute must match the schedule's next firing, so a skip left over from a changed
    // schedule does not count.
    return n && o.skips(n->at);
}

std::optional<QString> applyTaskChoice(clsTask& task, TaskChoice choice, DateTime firstMinute,
                                       DateTime now) {
    TaskOptions o = task.OPTIONS();
    switch (choice) {
        case TaskChoice::Pause:
            o.paused = true;
            break;
        case TaskChoice::Resume:
            // Resuming a running task must leave the resumed moment alone, since once-only times
            // before it are not caught up.
            if (!o.paused) return std::nullopt;
            o.paused = false;
            o.resumed = now;
            break;
        case TaskChoice::Skip: {
            if (o.paused) return QStringLiteral("задача приостановлена: пропускать нечего");
            if (skipsNextFiring(task, firstMinute)) return std::nullopt;
            const std::optional<NextFiring> n = scheduledFiring(task, firstMinute);
            if (!n) return QStringLiteral("задача больше не запустится: пропускать нечего");
            o.skippedFiring = n->at;
            break;
        }
        case TaskChoice::Unskip:
            o.skippedFiring.reset();
            break;
    }
    // The changes were made on a copy, so a refusal above leaves the task untouched. An empty
    // result means applied or nothing to do; text means refused.
    task.OPTIONS(o);
    return std::nullopt;
}

}  // namespace velmora
