#pragma once

#include <QString>

namespace velmora {

// The program's own texts (a task's message, the error box, a balloon) break
// their lines with "\r\n", as the stored tasks do; the window toolkit's
// controls and the desktop's notification service break them with "\n".

// The text with every "\r\n" made one "\n"; a lone "\r" or "\n" stays.
QString plainLineBreaks(QString text);
// The text with every "\n" made "\r\n", as a task's message is stored.
QString programLineBreaks(QString text);

}  // namespace velmora
