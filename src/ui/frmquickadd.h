// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QLineEdit;

namespace velmora {

class Clock;
class MessageBoxes;
class clsTasks;
struct QuickReading;

// What the quick line shows under itself for its reading: what it will
// make (with its note in parentheses), or «Не понято: » and why; "" for an
// empty phrase.
QString quickReadingText(const QString& phrase, const QuickReading& reading);
// Adds the task the reading makes to the collection, with the sound a task
// of the list gets; its new ID, or 0 when it was refused (the box said why).
std::int16_t addQuickTask(clsTasks& tasks, const Clock& clock, MessageBoxes& boxes,
                          const QuickReading& reading);

// The small window «Быстро добавить» that a desktop key opens: the quick line
// of «Задачи» and its reading, alone, above the other windows. Enter adds the
// task (read again at that moment), clears the line and hides the window;
// a phrase that is not understood stays with its reason. Escape or closing
// hides it. It opens in the middle of the screen the pointer is on, with the
// focus in its line.
class frmQuickAdd : public QWidget {
    Q_OBJECT
  public:
    frmQuickAdd(clsTasks& tasks, const Clock& clock, MessageBoxes& boxes,
                QWidget* parent = nullptr);

    // Shows it (empty) on the pointer's screen, in front, with the focus.
    void open();
    // Called with the new task's ID after each add.
    std::function<void(std::int16_t id)> added;

    void txtQuick_Change();
    // Enter and Escape; whether the key was taken.
    bool txtQuick_KeyDown(int key);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    clsTasks& tasks_;
    const Clock& clock_;
    MessageBoxes& boxes_;
    QLineEdit* txtQuick;
    QLabel* lblQuickReading;
};

}  // namespace velmora
