#include "platform/messageboxes.h"

#include "platform/apperror.h"

namespace velmora {

void showErrorBox(MessageBoxes& boxes, const AppError& error) {
    boxes.show(error.boxText(), QStringLiteral("Error"), MsgIcon::Critical, MsgButtons::Ok);
}

}  // namespace velmora
