// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The --list and --next tables made row by row as the task store reads the
// rows (TaskStore::readEach), in UTF-8, without a task object for every row:
// the same bytes as taskListText and nextFiringsText give for the same tasks,
// in UTF-8.

#include "app/commandoutput.h"
#include "platform/datetime.h"
#include "tasks/clstask.h"
#include "tasks/snoozestore.h"
#include "tasks/taskstore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace velmora {

// Appends the text on one line: each line break (in any form asOneLine
// knows) and each tab a blank. utf8: valid UTF-8.
void appendOneLine(std::string& out, std::string_view utf8);
void appendOneLine(std::string& out, QStringView text);

// Where a table goes as it is made, a part at a time.
using TextSink = std::function<void(std::string_view)>;

// The lines of taskListText, one row at a time. wakeProblems is asked once,
// at the first task that wakes the computer. With a sink, the lines go to it
// whenever at least sinkBytes of them are made, else they are kept.
class TaskListWriter {
  public:
    TaskListWriter(DateTime from, NextRunFunction nextRun,
                   std::function<QStringList()> wakeProblems, TextSink sink = {},
                   std::size_t sinkBytes = 1 << 16);
    void add(clsTask& t, const TaskRowTexts& texts);
    // The lines not yet given to the sink (with a sink, given now: none).
    std::string take();
    std::string& text() { return out_; }

  private:
    void appendMoment(DateTime moment);

    DateTime from_;
    NextRunFunction nextRun_;
    std::function<QStringList()> wakeProblems_;
    TextSink sink_;
    std::size_t sinkBytes_;
    std::optional<std::string> wakeNote_;
    // The text of the last date written, for the next run of the same day.
    std::int32_t lastDay_ = -1;
    char lastDate_[10] = {};
    std::string out_;
};

// The lines of nextFiringsText, one row at a time: only the tasks whose
// first firing is among the count earliest can have a line, so only those
// are kept (as tasks of their own); the paused tasks' lines are written as
// their rows come.
class NextFiringsWriter {
  public:
    NextFiringsWriter(const Clock& clock, int count, DateTime from, NextRunFunction nextRun);
    void add(clsTask& t, const TaskRowTexts& texts);
    // The whole text, with the snoozed reminders.
    std::string finish(const std::vector<SnoozedReminder>& snoozed);

  private:
    // The first firing's seconds, its part of the balloon and the row's place.
    using Key = std::tuple<std::int64_t, int, std::size_t>;
    struct Kept {
        Key key;
        std::shared_ptr<clsTask> task;
        bool operator<(const Kept& other) const { return key < other.key; }
    };

    const Clock& clock_;
    clsTask::Creation creation_;
    std::size_t count_;
    DateTime from_;
    NextRunFunction nextRun_;
    std::size_t rows_ = 0;
    // A heap whose top is the latest of the kept.
    std::vector<Kept> kept_;
    std::string paused_;
};

}  // namespace velmora
