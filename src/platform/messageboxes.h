#pragma once

#include "platform/apperror.h"

#include <QString>

#include <new>

namespace velmora {

enum class MsgIcon { None, Critical, Question, Information };
enum class MsgButtons { Ok, YesNo };  // with Yes and No, Yes is the default
enum class MsgResult { Ok, Yes, No };

// Shows a text with a title, an icon and buttons, and returns the button
// chosen. The real one runs a modal QMessageBox; tests script the answers
// and record what was shown. Production code never calls QMessageBox itself.
class MessageBoxes {
  public:
    MessageBoxes() = default;
    MessageBoxes(const MessageBoxes&) = delete;
    MessageBoxes& operator=(const MessageBoxes&) = delete;
    virtual ~MessageBoxes() = default;

    virtual MsgResult show(const QString& text, const QString& title, MsgIcon icon,
                           MsgButtons buttons) = 0;
};

// The error box: the number in signed decimal, "\r\n", the description;
// critical-stop icon; title "Error".
void showErrorBox(MessageBoxes& boxes, const AppError& error);

// Runs one operation; an error it raises (an AppError, or running out of
// memory as the out-of-memory error) goes to the error box and the operation
// ends there. True when the operation ran to its end.
template <typename F>
bool reportingErrors(MessageBoxes& boxes, F&& operation) {
    try {
        operation();
        return true;
    } catch (const AppError& e) {
        showErrorBox(boxes, e);
    } catch (const std::bad_alloc&) {
        showErrorBox(boxes, AppError::outOfMemory());
    }
    return false;
}

}  // namespace velmora
