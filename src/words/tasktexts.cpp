// SPDX-License-Identifier: GPL-3.0-or-later
#include "words/tasktexts.h"

#include "tasks/clstask.h"
#include "tasks/repeatrule.h"
#include "words/rulewords.h"

#include <QStringBuilder>

namespace velmora {

// Builds a task's texts by reading it through its accessors and joining fixed Russian words to the
// values. A switch on the type picks the due text, and a type without its own case shows its bare
// date. The repeat text hands a rule to ruleWords with a start made from the task's date and time.
// Nothing is kept between calls.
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

// The message and program parts are found independently and meet at an unconditional blank, so a
// message alone ends with one and a program alone begins with one.
QString actionText(const clsTask& t) {
    const QString text = t.TEXT_();
    const QString runa = t.RUNA_();
    QString m;
    QString r;
    if (!text.isEmpty()) m = QStringLiteral("Сообщение: ") % text;
    // A held program is looked at only when RUNA_() is empty.
    if (!runa.isEmpty()) r = QStringLiteral("Запустить: ") % runa;
    // Held from the calendar server: named, so that the task is found, but
    // not as something it starts.
    else if (!t.heldProgram().isEmpty())
        r = QStringLiteral("Программа с сервера (не разрешена): ") % t.heldProgram();
    return m % QLatin1Char(' ') % r;
}

namespace {

QString scheduleRepeatText(clsTask& t) {
    static const QString once = QStringLiteral("Один раз");
    const QString every =
        t.CYCL_() == CyclePeriodic
            ? QStringLiteral("Каждые ") % QString::number(t.FREQ_()) % QStringLiteral(" мин.")
            : once;
    const RepeatRule* rule = t.repeatRule();
    if (!rule) return every;
    // A date that does not parse counts as a default DateTime, so the rule still gets a start.
    const DateTime start = DateTime::fromSeconds(t.parsedDATE_().value_or(DateTime()).seconds() +
                                                 t.parsedTIME_().seconds());
    QString words = ruleWords(rule->text(), start, rule->exceptionDates());
    // ruleWords gives an empty text for a refused rule, so calling it before this check is
    // harmless.
    if (!rule->ok() || words.isEmpty()) return QStringLiteral("Правило с ошибкой: ") % rule->text();
    // The repeat within each day of the rule.
    if (t.CYCL_() == CyclePeriodic)
        words += QStringLiteral(", каждые ") % QString::number(t.FREQ_()) % QStringLiteral(" мин.");
    return words;
}

}  // namespace

QString repeatText(clsTask& t) {
    // Added outside the helper, so the mark also follows "Один раз" and the error text.
    if (t.OPTIONS().paused) return scheduleRepeatText(t) % QStringLiteral(" (приостановлена)");
    return scheduleRepeatText(t);
}

QString reminderOptionsText(const clsTask& t) {
    QStringList parts;
    if (t.OPTIONS().important) parts << QStringLiteral("Важное");
    // Zero or fewer minutes means no repeating.
    if (t.OPTIONS().untilDoneMinutes > 0)
        parts << QStringLiteral("Повторять, пока не отмечу, каждые %1 мин.")
                     .arg(t.OPTIONS().untilDoneMinutes);
    return parts.join(QStringLiteral("; "));
}

}  // namespace velmora
