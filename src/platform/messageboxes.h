// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/apperror.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <vector>

namespace velmora {

enum class MsgIcon { None, Critical, Question, Information };
enum class MsgButtons { Ok, YesNo };  // with Yes and No, Yes is the default
enum class MsgResult { Ok, Yes, No };

// Shows a text with a title, an icon and buttons, and returns the button
// chosen. The real one runs a modal QMessageBox; tests script the answers
// and record what was shown. Production code never calls QMessageBox itself.
// The object also keeps what the one error box at a time needs
// (showErrorBox), so every error box of the program goes through one place.
class MessageBoxes {
  public:
    MessageBoxes() = default;
    MessageBoxes(const MessageBoxes&) = delete;
    MessageBoxes& operator=(const MessageBoxes&) = delete;
    virtual ~MessageBoxes() = default;

    virtual MsgResult show(const QString& text, const QString& title, MsgIcon icon,
                           MsgButtons buttons) = 0;

  private:
    friend void showErrorBox(MessageBoxes& boxes, const AppError& error);

    // A failure that came while an error box was open, and how often.
    struct Meanwhile {
        std::int32_t number;
        QString description;
        int times;
    };
    bool errorBoxOpen_ = false;
    std::vector<Meanwhile> meanwhile_;
};

// The error box: the number in signed decimal, "\r\n", the description;
// critical-stop icon; title "Error".
//
// One error box at a time: a box waits in an event loop of its own, in which
// the timer's checks and other handlers run on, and a failure reported while
// it is open is kept (and written to the log, standard error) instead of
// opening a second box. When the box closes, one error box lists what failed
// meanwhile, each distinct failure (number and description) once with how
// many times it happened, in the order they first came; failures during that
// box are listed by the next one the same way. When a box closes with nothing
// kept, nothing more is shown until the next failure.
void showErrorBox(MessageBoxes& boxes, const AppError& error);

// Runs one operation; an error it raises (an AppError, running out of memory
// as the out-of-memory error, any other exception as the internal error) goes
// to the error box and the operation
// ends there. True when the operation ran to its end.
template <typename F>
bool reportingErrors(MessageBoxes& boxes, F&& operation) {
    try {
        operation();
        return true;
    } catch (const std::exception& e) {
        showErrorBox(boxes, AppError::fromException(e));
    }
    return false;
}

}  // namespace velmora
