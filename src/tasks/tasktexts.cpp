// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/tasktexts.h"

#include "tasks/clstask.h"

#include <QStringBuilder>

namespace velmora {

// Turns a task's settings into Russian phrases: when it runs, what it does and how often it
// repeats. The functions read the task through its accessors and keep none of its data between
// calls.
QString whenText(clsTask& t) {
    QString w;
    switch (t.TYPE_()) {
        case TypeOnWeekday:
            w = t.WDAYasString();
            break;
        case TypeDaily:
            w = QStringLiteral("Ежедневно");
            break;
        case TypeFromDate:
            w = QStringLiteral("с ") % t.DATE_();
            break;
        default:
            w = t.DATE_();
            break;
    }
    return w % QLatin1Char(' ') % t.TIME_();
}

// The joining space goes in even when a part is empty: a task with only a program gives "
// Запустить: …" with a leading space, and one with neither part gives a single space.
QString actionText(const clsTask& t) {
    const QString text = t.TEXT_();
    const QString runa = t.RUNA_();
    QString m;
    QString r;
    if (!text.isEmpty()) m = QStringLiteral("Сообщение: ") % text;
    if (!runa.isEmpty()) r = QStringLiteral("Запустить: ") % runa;
    return m % QLatin1Char(' ') % r;
}

namespace {

QString scheduleRepeatText(clsTask& t) {
    static const QString once = QStringLiteral("Один раз");
    if (t.CYCL_() == CyclePeriodic)
        return QStringLiteral("Каждые ") % QString::number(t.FREQ_()) % QStringLiteral(" мин.");
    return once;
}

}  // namespace

QString repeatText(clsTask& t) {
    if (t.OPTIONS().paused) return scheduleRepeatText(t) % QStringLiteral(" (приостановлена)");
    return scheduleRepeatText(t);
}

}  // namespace velmora
