// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/datetime.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>

namespace velmora {

// The program's Russian wording of numbers, months and weekdays, in one
// place so that every window, the command line and the phrase reader say
// them alike. The numeric texts (dd.MM.yyyy, «HH:MM») are platform/datetime's
// shortDateText, clockText and momentText.

// The form of a word that agrees with the number: pluralWord(3, "день",
// "дня", "дней") is "дня"; counted(...) puts the number before it, "3 дня".
QString pluralWord(std::int64_t n, QStringView one, QStringView few, QStringView many);
QString counted(std::int64_t n, QStringView one, QStringView few, QStringView many);

// Month names, 1 January ... 12 December, in the case a phrase needs:
// «январь», «8 января», «в январе». The number as digits for any other month.
enum class MonthCase { Nominative, Genitive, Prepositional };
QString monthName(int month, MonthCase form);
// 1..12 of a month's genitive name («марта») or its three-letter short name
// («мар», «май»), as lower-case text; 0 for any other word.
int monthOfWord(QStringView word);

// A weekday's words, 1 Monday ... 7 Sunday (any other number: empty words):
// the plural dative («по средам»), the accusative («в среду»), the genitive
// («среды»), the grammatical gender and the nominative («сегодня среда»).
enum class Gender { Masculine = 0, Feminine = 1, Neuter = 2 };
struct WeekdayWords {
    QStringView dativePlural;
    QStringView accusative;
    QStringView genitive;
    Gender gender;
    QStringView nominative;
};
const WeekdayWords& weekdayWords(int weekday);
// The two-letter code of a weekday in a repeat rule: "MO" ... "SU".
QStringView ruleWeekdayCode(int weekday);

// The ordinal of a position (1..5, -1 last, -2 next to last; others "N-й",
// "N-й с конца") in the accusative of the gender: "второй", "последнюю".
QString ordinalText(int position, Gender gender);
// "в " before a word, or "во " before "вт..." and "вс...": "во вторник".
QString inBefore(const QString& word);
// "a", "a и b", "a, b и c".
QString joined(const QStringList& parts);
// The text with its first letter in upper case.
QString capitalized(const QString& text);

}  // namespace velmora
