// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The wire format of the instance socket's add and remove requests.

#include "platform/datetime.h"
#include "tasks/clstask.h"
#include "tasks/taskchoice.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

namespace velmora {

// A task to add, as the command line gives it. A setting not given keeps
// the value of a fresh task (today's date, the current hour and minute),
// except the repeat: once, unless an interval is given.
struct AddRequest {
    std::int16_t type = TypeOnDate;
    std::optional<QString> date;
    std::optional<QString> time;
    std::optional<std::int16_t> every;    // minutes
    std::optional<std::int16_t> weekday;  // 1 Monday ... 7 Sunday
    QString message;
    QString run;
    // A repeat rule (an RRULE's value, for a from-date task) and its
    // exception dates in the kept form (parseExceptionDates); empty for none.
    QString rule;
    QString exceptions;
    // Minutes of the warning ahead; 0 for none.
    std::int16_t ahead = 0;
    bool sound = false;      // the task's reminder plays the sound
    bool wake = false;       // the computer wakes from sleep for the task
    bool important = false;  // gets through the desktop's «do not disturb»
    // Minutes between the returns of the reminder until it is marked done
    // (1 to 60); none when it shows once.
    std::optional<std::int16_t> untilDone;

    bool operator==(const AddRequest&) const = default;
};

// What became of a request sent to the running program.
struct InstanceReply {
    enum class Outcome {
        // Not taken by a program of this user (none listens, or the folder
        // is held by another user's program): nothing was done.
        NotDelivered,
        NotDeliveredOtherUser,
        // A program holds the folder, but this user has no usable runtime
        // folder to reach it through (another user made it first): line
        // holds the reason. Nothing was done.
        Unreachable,
        // Sent, but no answer came in time: it may have been done or not.
        NoAnswer,
        Answered,
    };
    Outcome outcome = Outcome::NotDelivered;
    QByteArray line;  // Answered: the answer line without "\n"; Unreachable: why

    bool answered() const { return outcome == Outcome::Answered; }
};

// The request lines of the instance socket for adding and removing; an add
// line carries the request as one compact JSON object after "add ".
QByteArray addRequestLine(const AddRequest& request);
QByteArray removeRequestLine(std::int16_t id);
// The request line of a task choice: its word and the ID ("pause 7").
QByteArray choiceRequestLine(TaskChoice choice, std::int16_t id);
// The request of an add line's JSON; nothing for anything malformed.
std::optional<AddRequest> parseAddRequest(QByteArrayView json);

// The request for the running program's first minute still to check, and
// its answer: "ok" and the minute's local start in seconds from day zero.
QByteArray firstMinuteRequestLine();
QByteArray firstMinuteAnswer(DateTime minute);
// The minute of such an answer; nothing for any other line.
std::optional<DateTime> parseFirstMinuteAnswer(QByteArrayView answer);

}  // namespace velmora
