// SPDX-License-Identifier: GPL-3.0-or-later
// Opens the task editor and its small dialog «Важное, повтор» on the real
// display (the desktop test runs it under Xvfb at several dots per inch),
// walks the visible controls of the editor's frame «Действия» (and that
// frame beside its neighbours) and of the small dialog, and prints one line
// for each that is cut or overlaps another: a caption wider or taller than
// the control, a control outside its frame or over its frame's title, two
// controls of one frame over each other. Saves a picture of each dialog
// into the folder given.
// Exit status 0 when nothing is cut, 1 otherwise.
#include "platform/clock.h"
#include "tasks/clstask.h"
#include "tasks/taskoptions.h"
#include "tasks/weekdaynames.h"
#include "ui/frmchangetask.h"
#include "ui/frmreminder.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {

using velmora::frmChangeTask;
using velmora::frmReminder;

QString nameOf(const QWidget* w) {
    QString text;
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text();
    else if (const auto* l = qobject_cast<const QLabel*>(w))
        text = l->text();
    else if (const auto* g = qobject_cast<const QGroupBox*>(w))
        text = g->title();
    const QString name = w->objectName().isEmpty()
                             ? QString::fromLatin1(w->metaObject()->className())
                             : w->objectName();
    return text.isEmpty() ? name : name + QStringLiteral(" «") + text + QStringLiteral("»");
}

QString rectText(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The controls whose inner parts are their own business.
bool isWhole(const QWidget* w) {
    return qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QLineEdit*>(w);
}

// Where a control draws: a label its text (left and top), an option or a
// check box its mark and caption, a frame inside its one-pixel border (the
// grid lets neighbouring frames share it), any other control all of itself.
QRect drawn(const QWidget* w) {
    const QRect g = w->geometry();
    if (const auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->text().isEmpty()) return {};
        const int h = l->wordWrap() ? l->heightForWidth(g.width()) : l->sizeHint().height();
        const int width = l->wordWrap() ? g.width() : l->sizeHint().width();
        return {g.topLeft(), QSize(std::min(width, g.width()), std::min(h, g.height()))};
    }
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w))
        return {g.topLeft(), QSize(std::min(w->sizeHint().width(), g.width()), g.height())};
    if (qobject_cast<const QGroupBox*>(w)) return g.adjusted(1, 1, -1, -1);
    return g;
}

// The caption a button shows, without its mnemonic mark.
QString caption(const QAbstractButton* b) {
    QString t = b->text();
    t.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return t;
}

class Walk {
  public:
    Walk(const QString& dialog, QWidget* only) : dialog_(dialog), only_(only) {}
    int problems = 0;

    // Every visible control below parent: within it, clear of its title and
    // of each other, each caption whole. With only, the walk checks that
    // control with its neighbours and all within it, and nothing else.
    void check(QWidget* parent) {
        QList<QWidget*> shown;
        for (QObject* o : parent->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w && !w->isWindow() && w->isVisible()) shown << w;
        }
        const bool here = !only_ || parent == only_ || only_->isAncestorOf(parent);
        const bool neighbours = only_ && only_->parentWidget() == parent;
        QRect title;
        if (auto* g = qobject_cast<QGroupBox*>(parent); g && !g->title().isEmpty()) {
            QStyleOptionGroupBox opt;
            opt.initFrom(g);
            opt.text = g->title();
            opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            opt.lineWidth = 1;
            opt.textAlignment = g->alignment();
            title =
                g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
            title.setHeight(std::min(title.height(), g->fontMetrics().height()));
        }
        for (int i = 0; i < shown.size(); ++i) {
            QWidget* w = shown[i];
            if (here || (neighbours && w == only_)) {
                if (!parent->rect().contains(w->geometry()))
                    report(w, QStringLiteral("outside %1 (%2 in %3)")
                                  .arg(nameOf(parent), rectText(w->geometry()),
                                       rectText(parent->rect())));
                if (title.isValid() && title.intersects(drawn(w)))
                    report(w, QStringLiteral("over the title of %1 (%2, title %3)")
                                  .arg(nameOf(parent), rectText(drawn(w)), rectText(title)));
                fits(w);
            }
            for (int j = i + 1; j < shown.size(); ++j) {
                if (!here && !(neighbours && (w == only_ || shown[j] == only_))) continue;
                if (drawn(w).intersects(drawn(shown[j])))
                    report(w, QStringLiteral("overlaps %1 (%2 and %3)")
                                  .arg(nameOf(shown[j]), rectText(drawn(w)),
                                       rectText(drawn(shown[j]))));
            }
            if (!isWhole(w)) check(w);
        }
    }

  private:
    void fits(QWidget* w) {
        const int line = w->fontMetrics().height();
        QString need;
        if (const auto* l = qobject_cast<QLabel*>(w)) {
            if (l->text().isEmpty()) return;
            if (l->wordWrap()) {
                if (l->heightForWidth(w->width()) > w->height())
                    need = QStringLiteral("%1 px high").arg(l->heightForWidth(w->width()));
            } else if (l->sizeHint().width() > w->width() || line > w->height()) {
                need = QStringLiteral("%1x%2").arg(l->sizeHint().width()).arg(line);
            }
        } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
            if (w->sizeHint().width() > w->width() || line > w->height())
                need = QStringLiteral("%1x%2").arg(w->sizeHint().width()).arg(line);
        } else if (const auto* b = qobject_cast<QPushButton*>(w)) {
            // The style's smallest button is wider than many captions.
            const int margin = w->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w);
            const int width = w->fontMetrics().horizontalAdvance(caption(b)) + 2 * margin;
            if (width > w->width() || line > w->height())
                need = QStringLiteral("%1x%2").arg(width).arg(line);
        } else if (qobject_cast<QAbstractSpinBox*>(w)) {
            // Its longest value with the suffix, and one line.
            if (w->sizeHint().width() > w->width() || line > w->contentsRect().height() - 2)
                need = QStringLiteral("%1x%2").arg(w->sizeHint().width()).arg(line + 2);
        } else if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)) {
            if (line > w->contentsRect().height() - 2)
                need = QStringLiteral("a line of %1 px").arg(line);
        }
        if (!need.isEmpty())
            report(w,
                   QStringLiteral("is cut: needs %1, has %2").arg(need, rectText(w->geometry())));
    }

    void report(const QWidget* w, const QString& what) {
        ++problems;
        std::printf("%s: %s %s\n", qPrintable(dialog_), qPrintable(nameOf(w)), qPrintable(what));
    }

    QString dialog_;
    QWidget* only_;
};

int checkShown(QWidget& dialog, const QString& name, const QString& folder,
               QWidget* only = nullptr) {
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog)) {
        std::printf("%s: not shown\n", qPrintable(name));
        return 1;
    }
    QTest::qWait(200);
    if (!folder.isEmpty()) dialog.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    Walk walk(name, only);
    walk.check(&dialog);
    dialog.hide();
    return walk.problems;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QScreen* screen = QGuiApplication::primaryScreen();
    std::printf("# %s, %.0f dpi, device pixel ratio %.2f, font %s %d px\n",
                qPrintable(QGuiApplication::platformName()), screen->logicalDotsPerInchX(),
                screen->devicePixelRatio(), qPrintable(QApplication::font().family()),
                QFontMetrics(QApplication::font()).height());
    velmora::fillWeekdayNames();
    velmora::SystemClock clock;
    int problems = 0;
    {
        // Every control the editor has on show: a task on given weekdays,
        // periodic, with a message, a program, the sound and a warning ahead.
        frmChangeTask editor(clock);
        velmora::clsTask t(clock);
        t.TYPE_(velmora::TypeOnWeekday);
        t.DATE_(QStringLiteral("24.12.2007"));
        t.TIME_(QStringLiteral("9:30"));
        t.CYCL_(velmora::CyclePeriodic);
        t.FREQ_(15);
        t.WDAY_(9);
        t.TEXT_(QStringLiteral("Позвонить\r\nмаме"));
        t.RUNA_(QStringLiteral("xterm -e top"));
        editor.task().CopyInfoFrom(t);
        editor.RefreshControls();
        // The longest warning ahead its box must show.
        editor.txtAhead->setValue(velmora::TaskOptions::MaxAheadMinutes);
        editor.chkSound->setChecked(true);
        problems += checkShown(editor, QStringLiteral("editor"), folder, editor.fraActions);
    }
    {
        velmora::TaskOptions o;
        o.important = true;
        o.untilDoneMinutes = 60;
        frmReminder reminder(o);
        problems += checkShown(reminder, QStringLiteral("reminder"), folder);
    }
    return problems == 0 ? 0 : 1;
}
