// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/frmquickadd.h"

#include "platform/apperror.h"
#include "platform/clock.h"
#include "platform/messageboxes.h"
#include "tasks/clstask.h"
#include "tasks/clstasks.h"
#include "ui/moduleshared.h"
#include "ui/pictures.h"
#include "words/quickphrase.h"

#include <QCursor>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

#include <algorithm>

namespace velmora {

// A blank phrase gives an empty line rather than a complaint. A phrase without a task gives the
// reason, and an understood one gives its reading, with the note in brackets if there is one.
QString quickReadingText(const QString& phrase, const QuickReading& r) {
    if (phrase.trimmed().isEmpty()) return {};
    if (!r.task) return QStringLiteral("Не понято: ") + r.reason;
    return r.understood +
           (r.note.isEmpty() ? QString() : QStringLiteral(" (") + r.note + QLatin1Char(')'));
}

// Returns the new task's ID, or 0 when nothing was added. An exception is shown in the error box
// here and also ends as 0, so callers need only test the number.
std::int16_t addQuickTask(clsTasks& tasks, const Clock& clock, MessageBoxes& boxes,
                          const QuickReading& r) {
    if (!r.task) return 0;
    try {
        clsTask task(clock);
        writeQuickTask(*r.task, task);
        // A new task of the list plays the sound, as one the toolbar adds.
        TaskOptions options = task.OPTIONS();
        // The options are read, changed and written back as a whole, after writeQuickTask, so
        // whatever it set in them is kept.
        options.sound = true;
        task.OPTIONS(options);
        return tasks.addTask(task);
    } catch (const std::exception& e) {
        showErrorBox(boxes, AppError::fromException(e));
    }
    return 0;
}

frmQuickAdd::frmQuickAdd(clsTasks& tasks, const Clock& clock, MessageBoxes& boxes, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint),
      tasks_(tasks),
      clock_(clock),
      boxes_(boxes),
      txtQuick(new QLineEdit(this)),
      lblQuickReading(new QLabel(this)) {
    setObjectName(QStringLiteral("frmQuickAdd"));
    setWindowTitle(QStringLiteral("Быстро добавить"));
    setWindowIcon(programIcon());
    auto* label = new QLabel(QStringLiteral("&Быстро добавить:"), this);
    label->setBuddy(txtQuick);
    txtQuick->setObjectName(QStringLiteral("txtQuick"));
    txtQuick->setAccessibleName(QStringLiteral("Быстро добавить"));
    txtQuick->setPlaceholderText(QStringLiteral("например: через 20 минут проверить духовку"));
    txtQuick->setMinimumWidth(txtQuick->fontMetrics().averageCharWidth() * 48);
    lblQuickReading->setObjectName(QStringLiteral("lblQuickReading"));
    // The reading can repeat what was typed; as plain text, characters such as < are shown and not
    // taken for markup.
    lblQuickReading->setTextFormat(Qt::PlainText);
    // Keeps room for one line even while the reading is empty, as the window's size is fixed
    // before anything is typed.
    lblQuickReading->setMinimumHeight(lblQuickReading->fontMetrics().height());
    auto* layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(txtQuick, 0, 1);
    layout->addWidget(lblQuickReading, 1, 1);
    connect(txtQuick, &QLineEdit::textChanged, this, &frmQuickAdd::txtQuick_Change);
    // The filter sees Enter and Escape before the text box handles them.
    txtQuick->installEventFilter(this);
    setFocusProxy(txtQuick);
}

void frmQuickAdd::open() {
    txtQuick->clear();
    // Clearing a box that is already empty emits no textChanged, so the reading is reset
    // explicitly.
    txtQuick_Change();
    // A fixed size: tiling window managers (sway) float such a window
    // rather than giving it half the screen.
    setFixedSize(sizeHint());
    // When the pointer is on no known screen, the window is shown without being moved.
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
    txtQuick->setFocus(Qt::ActiveWindowFocusReason);
}

// Runs at each change of the text. The reading depends on the clock, so it can grow stale while
// nothing is typed. Before the first layout the box may be narrower than its minimum, hence the
// larger of the two widths for the ellipsis.
void frmQuickAdd::txtQuick_Change() {
    const QString phrase = txtQuick->text();
    const QString shown = quickReadingText(phrase, readQuickPhrase(phrase, clock_.now()));
    // The window keeps its size: a long reading ends in an ellipsis, whole
    // in its tooltip and for a screen reader.
    lblQuickReading->setText(lblQuickReading->fontMetrics().elidedText(
        shown, Qt::ElideRight, std::max(txtQuick->width(), txtQuick->minimumWidth())));
    lblQuickReading->setToolTip(shown);
    txtQuick->setAccessibleDescription(shown);
}

// Returns true when the key is used up; false lets the text box have it.
bool frmQuickAdd::txtQuick_KeyDown(int key) {
    if (key == Qt::Key_Escape) {
        hide();
        return true;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    // Read again at this moment: what is added is what the line says now.
    const QuickReading r = readQuickPhrase(txtQuick->text(), clock_.now());
    if (!r.task) {
        // Nothing is added and the window stays open, with the line showing the reason as of now.
        txtQuick_Change();
        return true;
    }
    const std::int16_t id = addQuickTask(tasks_, clock_, boxes_, r);
    lblQuickReading->setToolTip(QString());
    // The error has already been shown; the phrase stays in the box for another try.
    if (id == 0) return true;
    if (added) added(id);
    txtQuick->clear();
    hide();
    return true;
}

bool frmQuickAdd::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtQuick && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the numeric keypad arrives with KeypadModifier, so that one is let through as
        // well. Combinations such as Shift+Enter go on to the text box.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier)
            if (txtQuick_KeyDown(key->key())) return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace velmora
