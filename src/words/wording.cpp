// SPDX-License-Identifier: GPL-3.0-or-later
#include "words/wording.h"

#include "platform/numbers.h"

#include <QStringBuilder>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace velmora {

// Gives the Russian forms of counts, months, weekdays and positions from constant tables, with
// helpers that join them into phrases. A phrase is built from the inside out: weekdayWords
// supplies the gender, ordinalText agrees with it, and inBefore comes last because it chooses the
// preposition by the first letters of the finished text. Months and weekdays out of range get a
// fallback instead of an index past a table.
QString pluralWord(std::int64_t n, QStringView one, QStringView few, QStringView many) {
    switch (russianPluralForm(n)) {
        case 0:
            return one.toString();
        case 1:
            return few.toString();
        default:
            return many.toString();
    }
}

// With день, дня, дней: 21 gives "21 день", 3 gives "3 дня" and 11 gives "11 дней".
QString counted(std::int64_t n, QStringView one, QStringView few, QStringView many) {
    return QString::number(n) % QLatin1Char(' ') % pluralWord(n, one, few, many);
}

namespace {

// Row month - 1; the columns are nominative, genitive and prepositional, and MonthCase values
// index them directly, so both orders must change together.
constexpr std::array<std::array<const char16_t*, 3>, 12> MonthNames = {{
    {u"январь", u"января", u"январе"},
    {u"февраль", u"февраля", u"феврале"},
    {u"март", u"марта", u"марте"},
    {u"апрель", u"апреля", u"апреле"},
    {u"май", u"мая", u"мае"},
    {u"июнь", u"июня", u"июне"},
    {u"июль", u"июля", u"июле"},
    {u"август", u"августа", u"августе"},
    {u"сентябрь", u"сентября", u"сентябре"},
    {u"октябрь", u"октября", u"октябре"},
    {u"ноябрь", u"ноября", u"ноябре"},
    {u"декабрь", u"декабря", u"декабре"},
}};

// Same month order as MonthNames, since monthOfWord walks both with one index.
constexpr std::array<const char16_t*, 12> MonthShortNames = {
    u"янв", u"фев", u"мар", u"апр", u"май", u"июн", u"июл", u"авг", u"сен", u"окт", u"ноя", u"дек"};

// Weekday numbers index the rows directly; the blank row 0 serves numbers out of range. Fields are
// filled by position: dative plural, accusative, genitive, gender, nominative.
const std::array<WeekdayWords, 8> Weekdays = {{
    {u"", u"", u"", Gender::Masculine, u""},
    {u"понедельникам", u"понедельник", u"понедельника", Gender::Masculine, u"понедельник"},
    {u"вторникам", u"вторник", u"вторника", Gender::Masculine, u"вторник"},
    {u"средам", u"среду", u"среды", Gender::Feminine, u"среда"},
    {u"четвергам", u"четверг", u"четверга", Gender::Masculine, u"четверг"},
    {u"пятницам", u"пятницу", u"пятницы", Gender::Feminine, u"пятница"},
    {u"субботам", u"субботу", u"субботы", Gender::Feminine, u"суббота"},
    {u"воскресеньям", u"воскресенье", u"воскресенья", Gender::Neuter, u"воскресенье"},
}};

}  // namespace

// A number outside 1 to 12 comes back as digits: 13 gives "13".
QString monthName(int month, MonthCase form) {
    if (month < 1 || month > 12) return QString::number(month);
    return QString::fromUtf16(
        MonthNames[static_cast<std::size_t>(month - 1)][static_cast<std::size_t>(form)]);
}

// Matches the genitive or the short name exactly, case included: "марта" and "мар" give 3, "март"
// gives 0, the answer for no match.
int monthOfWord(QStringView word) {
    for (std::size_t m = 0; m < MonthNames.size(); ++m)
        if (word == QStringView(MonthNames[m][1]) || word == QStringView(MonthShortNames[m]))
            return static_cast<int>(m) + 1;
    return 0;
}

// The reference points into the constant table, so callers may keep it.
const WeekdayWords& weekdayWords(int weekday) {
    return Weekdays[static_cast<std::size_t>(weekday >= 1 && weekday <= 7 ? weekday : 0)];
}

QStringView ruleWeekdayCode(int weekday) {
    static const char16_t* const codes[] = {u"", u"MO", u"TU", u"WE", u"TH", u"FR", u"SA", u"SU"};
    return codes[weekday >= 1 && weekday <= 7 ? weekday : 0];
}

// The words are in the accusative, ready to follow "в"; positions without a word of their own are
// written as digits with an ending.
QString ordinalText(int position, Gender gender) {
    static const char16_t* const forms[][3] = {
        {u"первый", u"первую", u"первое"},
        {u"второй", u"вторую", u"второе"},
        {u"третий", u"третью", u"третье"},
        {u"четвёртый", u"четвёртую", u"четвёртое"},
        {u"пятый", u"пятую", u"пятое"},
        {u"последний", u"последнюю", u"последнее"},
        {u"предпоследний", u"предпоследнюю", u"предпоследнее"},
    };
    // Gender indexes the columns here and the endings below: masculine, feminine, neuter.
    const auto g = static_cast<std::size_t>(gender);
    if (position >= 1 && position <= 5)
        return QString::fromUtf16(forms[static_cast<std::size_t>(position - 1)][g]);
    if (position == -1) return QString::fromUtf16(forms[5][g]);
    if (position == -2) return QString::fromUtf16(forms[6][g]);
    static const char16_t* const endings[] = {u"-й", u"-ю", u"-е"};
    // The sign is dropped and said in words: -3 masculine gives "3-й с конца", 6 feminine gives
    // "6-ю".
    const QString n = QString::number(std::abs(position)) % QString::fromUtf16(endings[g]);
    return position > 0 ? n : n % QStringLiteral(" с конца");
}

// "второй" and "вторник" take "во", while "воскресенье" takes plain "в". The test is
// case-sensitive, so capitalize afterwards.
QString inBefore(const QString& word) {
    return word.startsWith(QStringLiteral("вт")) || word.startsWith(QStringLiteral("вс"))
               ? QStringLiteral("во ") % word
               : QStringLiteral("в ") % word;
}

// value(0) makes an empty list an empty text; three parts give "а, б и в".
QString joined(const QStringList& parts) {
    if (parts.size() <= 1) return parts.value(0);
    return parts.mid(0, parts.size() - 1).join(QStringLiteral(", ")) % QStringLiteral(" и ") %
           parts.last();
}

// Only the first character changes.
QString capitalized(const QString& text) {
    return text.isEmpty() ? text : text.left(1).toUpper() % text.mid(1);
}

}  // namespace velmora
