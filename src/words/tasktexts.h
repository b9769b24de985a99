// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace velmora {

class clsTask;

// The three texts of a task's row in the task list, read through the task's
// readers; also what the command line's list prints.
// Column 1, when it is due: the weekday name, "Ежедневно", "с " and the
// date, or the date (by type), then a blank and the time.
QString whenText(clsTask& t);
// Column 2: "Сообщение: " and the message, a blank, "Запустить: " and the
// program (or «Программа с сервера (не разрешена): » and a program held
// from the calendar server); each part only when there is one, the blank
// always.
QString actionText(const clsTask& t);
// Column 3: "Каждые N мин." or "Один раз"; for a task with a repeat rule the
// rule's words ("По будням"), with ", каждые N мин." for a task that also
// repeats within each day; "Правило с ошибкой: " and the text for a rule that
// cannot be read. Then " (приостановлена)" for a paused task.
QString repeatText(clsTask& t);

// The options a reminder has beside its schedule, as the list's tooltip and
// the command line's list name them: «Важное», «Повторять, пока не отмечу,
// каждые N мин.», joined with "; "; empty when it has neither.
QString reminderOptionsText(const clsTask& t);

}  // namespace velmora
