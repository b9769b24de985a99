// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/rulewords.h"

#include "platform/clockgaps.h"
#include "tasks/repeatrule.h"

#include <QDate>
#include <QStringBuilder>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <set>

namespace velmora {

namespace {

// The parts of a rule the words speak of, as the task's rule reads them. Weekdays are
// numbered 1 Monday ... 7 Sunday.
struct WeekdayPart {
    int position;  // 0 every such weekday; 2 the second; -1 the last
    int weekday;
};

using Frequency = RuleParts::Frequency;

// A flat copy of what RepeatRule parsed, in the shape the wording and warning functions below
// share. A count of 0 stands for "no count given", and an empty list means the rule does not name
// that part, so the start date may have to supply it.
struct ReadRule {
    Frequency freq = Frequency::Daily;
    int interval = 1;
    int count = 0;
    std::optional<QDate> until;
    std::vector<WeekdayPart> byDay;
    std::vector<int> monthDays;
    std::vector<int> months;
    std::vector<int> setPos;
    bool otherParts = false;  // BYYEARDAY, BYWEEKNO, WKST

    // An empty list gives false, so a caller's else branch also runs for a rule without weekdays;
    // its loop over byDay then simply adds nothing.
    bool plainWeekdays() const {
        return !byDay.empty() && std::all_of(byDay.begin(), byDay.end(),
                                             [](const WeekdayPart& d) { return d.position == 0; });
    }
    // Positions are dropped and duplicates collapse. The set iterates in ascending order, so a
    // rule written as WE,MO is still worded Monday first.
    std::set<int> weekdaySet() const {
        std::set<int> s;
        for (const WeekdayPart& d : byDay) s.insert(d.weekday);
        return s;
    }
};

// Drops the time of day; ends, exceptions and firings are worded or compared by their date alone.
QDate dateOf(DateTime t) {
    return QDate(t.year(), t.month(), t.day());
}

// The rule as the task's rule reads it: what it refuses has no words.
std::optional<ReadRule> readRule(const QString& rrule) {
    const RepeatRule rule = RepeatRule::read(rrule);
    if (!rule.ok()) return std::nullopt;
    const RuleParts& p = rule.parts();
    ReadRule r;
    r.freq = p.frequency;
    // monthWarnings takes remainders by the interval, so a value below 1 must not get through:
    // zero would be a division by zero.
    r.interval = std::max(1, p.interval);
    r.count = p.count;
    if (p.until) r.until = dateOf(*p.until);
    for (const RuleParts::WeekdayPosition& d : p.byDay) r.byDay.push_back({d.position, d.weekday});
    r.monthDays = p.byMonthDay;
    r.months = p.byMonth;
    r.setPos = p.bySetPos;
    r.otherParts = p.otherParts;
    return r;
}

// Russian number agreement: 1 (21, 31 ...), 2-4 (22-24 ...), the rest.
int pluralForm(int n) {
    // The sign is removed first because the remainder of a negative number is negative in C++ and
    // would match none of the ranges below.
    n = std::abs(n);
    // 21 gives form 0, but 11 and 111 do not: numbers ending in 11 take the last form.
    if (n % 10 == 1 && n % 100 != 11) return 0;
    // 12 to 14 are kept out of the "few" form: 22 gives 1, while 12 and 112 (112 % 100 is 12) fall
    // through to 2.
    if (n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 12 || n % 100 > 14)) return 1;
    return 2;
}

// The three forms must be passed in pluralForm's order, as its result is the index: 3 with "день",
// "дня", "дней" picks index 1 and gives "3 дня".
QString counted(int n, const char* one, const char* few, const char* many) {
    const char* forms[] = {one, few, many};
    return QString::number(n) % QLatin1Char(' ') %
           QString::fromUtf8(forms[static_cast<std::size_t>(pluralForm(n))]);
}

// Weekday phrases are stored in lower case because they also appear mid-sentence; this raises the
// first letter when one opens the text.
QString capitalized(const QString& s) {
    return s.isEmpty() ? s : s.left(1).toUpper() % s.mid(1);
}

// "a", "a и b", "a, b и c".
QString joined(const QStringList& parts) {
    // value(0) returns an empty string for an empty list, where indexing or last() would be
    // invalid.
    if (parts.size() <= 1) return parts.value(0);
    return parts.mid(0, parts.size() - 1).join(QStringLiteral(", ")) % QStringLiteral(" и ") %
           parts.last();
}

// "Ежемесячно", "Каждые 3 месяца", "Каждую 21 неделю".
QString everyText(Frequency freq, int n) {
    // The noun forms are in the accusative and in the order counted() expects. The feminine flag
    // matters only for form 0, since "Каждые" serves both genders.
    struct Unit {
        const char* once;
        bool feminine;
        const char* one;
        const char* few;
        const char* many;
    };
    Unit u{};
    switch (freq) {
        case Frequency::Daily:
            u = {"Ежедневно", false, "день", "дня", "дней"};
            break;
        case Frequency::Weekly:
            u = {"Еженедельно", true, "неделю", "недели", "недель"};
            break;
        case Frequency::Monthly:
            u = {"Ежемесячно", false, "месяц", "месяца", "месяцев"};
            break;
        case Frequency::Yearly:
            u = {"Ежегодно", false, "год", "года", "лет"};
            break;
    }
    // An interval of 1 uses the adverb without a number. Otherwise 2 weeks give form 1, "Каждые 2
    // недели", and 21 weeks give form 0 with the feminine "Каждую 21 неделю".
    if (n == 1) return QString::fromUtf8(u.once);
    const char* every = pluralForm(n) == 0 ? (u.feminine ? "Каждую" : "Каждый") : "Каждые";
    return QString::fromUtf8(every) % QLatin1Char(' ') % counted(n, u.one, u.few, u.many);
}

// Weekdays 1..7: the plural dative ("по средам"), the accusative ("в
// среду"), the genitive ("среды") and the gender (0 masculine, 1 feminine,
// 2 neuter).
struct WeekdayWords {
    const char* dativePlural;
    const char* accusative;
    const char* genitive;
    int gender;
};
// Slot 0 is a blank filler, so that a weekday number can be used as the index without subtracting
// one.
const std::array<WeekdayWords, 8> weekdayWords = {{
    {"", "", "", 0},
    {"понедельникам", "понедельник", "понедельника", 0},
    {"вторникам", "вторник", "вторника", 0},
    {"средам", "среду", "среды", 1},
    {"четвергам", "четверг", "четверга", 0},
    {"пятницам", "пятницу", "пятницы", 1},
    {"субботам", "субботу", "субботы", 1},
    {"воскресеньям", "воскресенье", "воскресенья", 2},
}};

const WeekdayWords& wordsOf(int weekday) {
    // The clamp keeps the index inside the table: a number below 1 yields the blank entry, one
    // above 7 yields Sunday.
    return weekdayWords[static_cast<std::size_t>(std::clamp(weekday, 0, 7))];
}

// "по будням", "по выходным", "каждый день", "по понедельникам и средам".
QString weekdaySetText(const std::set<int>& days) {
    // The short names need an exact match. Monday to Saturday, for instance, is no special set and
    // is listed day by day.
    if (days == std::set<int>{1, 2, 3, 4, 5}) return QStringLiteral("по будням");
    if (days == std::set<int>{6, 7}) return QStringLiteral("по выходным");
    if (days.size() == 7) return QStringLiteral("каждый день");
    QStringList names;
    for (int d : days) names << QString::fromUtf8(wordsOf(d).dativePlural);
    return QStringLiteral("по ") % joined(names);
}

// The ordinal of a position (1..5, -1, -2; others as "N-й", "N-й с конца")
// in the accusative of the gender given: "второй", "последнюю", "пятое".
QString ordinalText(int position, int gender) {
    static const char* const forms[][3] = {
        {"первый", "первую", "первое"},
        {"второй", "вторую", "второе"},
        {"третий", "третью", "третье"},
        {"четвёртый", "четвёртую", "четвёртое"},
        {"пятый", "пятую", "пятое"},
        {"последний", "последнюю", "последнее"},
        {"предпоследний", "предпоследнюю", "предпоследнее"},
    };
    const auto g = static_cast<std::size_t>(gender);
    // Positions 1 to 5 map to rows 0 to 4 of the table; rows 5 and 6 hold the last and the last
    // but one.
    if (position >= 1 && position <= 5)
        return QString::fromUtf8(forms[static_cast<std::size_t>(position - 1)][g]);
    if (position == -1) return QString::fromUtf8(forms[5][g]);
    if (position == -2) return QString::fromUtf8(forms[6][g]);
    // Positions beyond the table become digits with an ending chosen by gender: 6 masculine is
    // "6-й", -3 feminine is "3-ю с конца". weekdayPartText deals with position 0 before it calls
    // here.
    static const char* const endings[] = {"-й", "-ю", "-е"};
    const QString n = QString::number(std::abs(position)) % QString::fromUtf8(endings[g]);
    return position > 0 ? n : n % QStringLiteral(" с конца");
}

// "в" or, before "вт..." and "вс...", "во".
QString inBefore(const QString& word) {
    return word.startsWith(QStringLiteral("вт")) || word.startsWith(QStringLiteral("вс"))
               ? QStringLiteral("во ") % word
               : QStringLiteral("в ") % word;
}

// "во второй вторник", "в последнюю пятницу", "по понедельникам".
QString weekdayPartText(const WeekdayPart& d) {
    const WeekdayWords& w = wordsOf(d.weekday);
    if (d.position == 0) return QStringLiteral("по ") % QString::fromUtf8(w.dativePlural);
    return inBefore(ordinalText(d.position, w.gender) % QLatin1Char(' ') %
                    QString::fromUtf8(w.accusative));
}

// The three month tables begin with an empty entry so that months 1 to 12 index them directly;
// monthWord does the range check.
const char* const monthGenitive[] = {"",        "января", "февраля", "марта",   "апреля",
                                     "мая",     "июня",   "июля",    "августа", "сентября",
                                     "октября", "ноября", "декабря"};
const char* const monthPrepositional[] = {"",        "январе", "феврале", "марте",   "апреле",
                                          "мае",     "июне",   "июле",    "августе", "сентябре",
                                          "октябре", "ноябре", "декабре"};
const char* const monthNominative[] = {"",        "январь", "февраль", "март",   "апрель",
                                       "май",     "июнь",   "июль",    "август", "сентябрь",
                                       "октябрь", "ноябрь", "декабрь"};

QString monthWord(const char* const* table, int month) {
    // A number outside 1 to 12 is shown as digits, which also keeps it from reading past the
    // table.
    return month >= 1 && month <= 12 ? QString::fromUtf8(table[month]) : QString::number(month);
}

// "в марте и сентябре".
QString inMonthsText(const std::vector<int>& months) {
    QStringList in;
    for (int m : months) in << monthWord(monthPrepositional, m);
    // One preposition serves the whole list, chosen by the first month's word.
    return inBefore(joined(in));
}

// A day of the month: "15-го" (of "15-го числа"), "в последний день",
// "в предпоследний день", "в 3-й с конца день".
QString monthDayText(int day) {
    // The word "числа" is left out here because withinMonthText adds it once after all the
    // numbers: "1-го и 15-го числа".
    if (day > 0) return QString::number(day) % QStringLiteral("-го");
    return inBefore(ordinalText(day, 0) % QStringLiteral(" день"));
}

// What a monthly rule gives within its month: "15-го числа", "в последний
// день", "во второй вторник", "в последний будний день".
QString withinMonthText(const ReadRule& r, DateTime start) {
    // The only case in which BYSETPOS is put into words. saysAllParts repeats this condition, so
    // the two must change together, or a set position would be dropped without the notice about
    // other conditions.
    if (!r.setPos.empty() && r.plainWeekdays() && r.monthDays.empty()) {
        const std::set<int> days = r.weekdaySet();
        QStringList which;
        // The ordinals are masculine (gender 0) because they agree with "день". Positions 1 and -1
        // over Monday to Friday become "в первый и последний будний день".
        for (int p : r.setPos) which << ordinalText(p, 0);
        QString of;
        if (days == std::set<int>{1, 2, 3, 4, 5})
            of = QStringLiteral("будний день");
        else if (days == std::set<int>{6, 7})
            of = QStringLiteral("выходной день");
        else
            of = QStringLiteral("из дней ") % weekdaySetText(days);
        return inBefore(joined(which) % QLatin1Char(' ') % of);
    }
    QStringList parts;
    // Positive day numbers are collected apart from the other phrases so that they can share one
    // "числа". Days 15 and -1 give "15-го числа и в последний день".
    QStringList numbered;
    for (int d : r.monthDays) {
        if (d > 0)
            numbered << monthDayText(d);
        else
            parts << monthDayText(d);
    }
    // A rule with neither day numbers nor weekdays falls on the day of its first occurrence.
    if (r.monthDays.empty() && r.byDay.empty()) numbered << monthDayText(start.day());
    // Prepending puts the numbered days first even when the rule lists a day counted from the end
    // before them.
    if (!numbered.isEmpty()) parts.prepend(joined(numbered) % QStringLiteral(" числа"));
    if (r.plainWeekdays()) {
        parts << weekdaySetText(r.weekdaySet());
    } else {
        for (const WeekdayPart& d : r.byDay) parts << weekdayPartText(d);
    }
    return joined(parts);
}

// What a yearly rule gives: "8 марта", "1 марта и 1 сентября", "в последний
// день февраля", "во второй вторник ноября".
QString withinYearText(const ReadRule& r, DateTime start) {
    // A copy, because the start's month is added when the rule names none.
    std::vector<int> months = r.months;
    if (months.empty()) months.push_back(start.month());
    QStringList genitives;
    for (int m : months) genitives << monthWord(monthGenitive, m);
    // all_of is true for an empty list, so a yearly rule without any day part also counts as plain
    // and takes the start's day below.
    const bool plainDays =
        r.byDay.empty() && r.setPos.empty() &&
        std::all_of(r.monthDays.begin(), r.monthDays.end(), [](int d) { return d > 0; });
    if (plainDays) {
        QStringList days;
        for (int d : r.monthDays) days << QString::number(d);
        if (days.isEmpty()) days << QString::number(start.day());
        QStringList each;
        // The full day list is repeated for each month: days 1 and 15 in March and September give
        // "1 и 15 марта и 1 и 15 сентября".
        for (const QString& g : genitives) each << joined(days) % QLatin1Char(' ') % g;
        return joined(each);
    }
    // Plain weekdays recur through the month, so they take the prepositional month: "по
    // понедельникам в марте". The phrases left for the next return take the genitive, as in "в
    // последний день февраля".
    if (r.plainWeekdays() && r.setPos.empty() && r.monthDays.empty())
        return weekdaySetText(r.weekdaySet()) % QLatin1Char(' ') % inMonthsText(months);
    return withinMonthText(r, start) % QLatin1Char(' ') % joined(genitives);
}

// The explicit pattern gives the same text in every locale; MM is the month, whereas mm would be
// minutes.
QString dateText(const QDate& d) {
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// The main part of the words, without the end and the exceptions.
QString rhythmText(const ReadRule& r, DateTime start) {
    switch (r.freq) {
        case Frequency::Daily:
        case Frequency::Weekly: {
            std::set<int> days = r.weekdaySet();
            // A weekly rule without weekdays repeats on the start's weekday. A daily one keeps the
            // set empty and is worded by its interval alone.
            if (r.freq == Frequency::Weekly && days.empty()) days.insert(start.weekdayFromMonday());
            QString words;
            if (!r.byDay.empty() && !r.plainWeekdays()) {
                // Weekdays with positions make no sense in a week: said as read.
                words = everyText(r.freq, r.interval);
                for (const WeekdayPart& d : r.byDay) words += QLatin1Char(' ') % weekdayPartText(d);
            } else if (days.empty()) {
                words = everyText(r.freq, r.interval);
            } else if (r.interval == 1) {
                // With an interval of 1 the weekdays say it all, so a daily and a weekly rule over
                // Monday to Friday both read "По будням".
                words = capitalized(weekdaySetText(days));
            } else {
                words = everyText(r.freq, r.interval) % QLatin1Char(' ') % weekdaySetText(days);
            }
            if (!r.monthDays.empty()) {
                // withinMonthText would word the weekdays a second time, so it gets a copy that
                // holds only the day numbers. That list is not empty here, so its fallback to the
                // start's day stays unused.
                ReadRule numbers = r;
                numbers.byDay.clear();
                numbers.setPos.clear();
                words += QStringLiteral(", ") % withinMonthText(numbers, start);
            }
            // Here and in the monthly case the months limit the rhythm and are appended as a
            // separate phrase; a yearly rule's months are worded inside withinYearText.
            if (!r.months.empty()) words += QStringLiteral(", ") % inMonthsText(r.months);
            return words;
        }
        case Frequency::Monthly: {
            QString words =
                everyText(r.freq, r.interval) % QStringLiteral(", ") % withinMonthText(r, start);
            if (!r.months.empty()) words += QStringLiteral(", ") % inMonthsText(r.months);
            return words;
        }
        case Frequency::Yearly:
            break;
    }
    return everyText(r.freq, r.interval) % QStringLiteral(", ") % withinYearText(r, start);
}

// BYSETPOS is spoken of only where the words say it ("в последний будний
// день"); the parts the words never cover are said to be there.
bool saysAllParts(const ReadRule& r) {
    if (r.otherParts) return false;
    if (r.setPos.empty()) return true;
    // Daily and weekly rules are absent because rhythmText never words a set position for them.
    return (r.freq == Frequency::Monthly || r.freq == Frequency::Yearly) && r.plainWeekdays() &&
           r.monthDays.empty();
}

}  // namespace

QString ruleWords(const QString& rrule, DateTime start, const std::vector<DateTime>& exceptions) {
    const std::optional<ReadRule> read = readRule(rrule);
    // A refused rule gives an empty text, which a caller can tell from any worded rule.
    if (!read) return QString();
    const ReadRule& r = *read;
    QString words = rhythmText(r, start);
    if (!saysAllParts(r)) words += QStringLiteral(", с другими условиями правила");
    // The third form equals the first: "21 раз" and "10 раз", but "2 раза".
    if (r.count > 0) words += QStringLiteral(", ") % counted(r.count, "раз", "раза", "раз");
    if (r.until) words += QStringLiteral(", до ") % dateText(*r.until);
    if (!exceptions.empty()) {
        QStringList dates;
        // Long exception lists are cut so that the text stays short: five exceptions show three
        // dates in the order given and then "ещё 2 даты".
        constexpr std::size_t shown = 3;
        for (std::size_t i = 0; i < exceptions.size() && i < shown; ++i)
            dates << dateText(dateOf(exceptions[i]));
        // The sizes are unsigned; this test keeps the subtraction below from wrapping around.
        if (exceptions.size() > shown)
            dates << QStringLiteral("ещё ") % counted(static_cast<int>(exceptions.size() - shown),
                                                      "дата", "даты", "дат");
        words += QStringLiteral(", кроме ") % joined(dates);
    }
    return words;
}

namespace {

// "пятой пятницы", "пятого вторника", "пятого с конца вторника".
QString weekdayPartGenitive(const WeekdayPart& d) {
    const WeekdayWords& w = wordsOf(d.weekday);
    // Only forms of "fifth" are needed, as daysOfMonth lets through no position other than 5 and
    // -5.
    static const char* const fifth[] = {"пятого", "пятой", "пятого"};
    QString pos = QString::fromUtf8(fifth[static_cast<std::size_t>(w.gender)]);
    if (d.position < 0) pos += QStringLiteral(" с конца");
    return pos % QLatin1Char(' ') % QString::fromUtf8(w.genitive);
}

// Whether the month has the n-th (or n-th last) such weekday.
bool hasWeekdayPart(int year, int month, const WeekdayPart& d) {
    const QDate first(year, month, 1);
    // Date of the first such weekday. Adding 7 keeps the remainder from going negative: in a month
    // that begins on Wednesday (3), the first Monday (1) is (1 - 3 + 7) % 7 + 1 = 6.
    const int firstSuch = (d.weekday - first.dayOfWeek() + 7) % 7 + 1;
    // How many such weekdays the month holds. With the first on the 6th of a 30-day month it is
    // (30 - 6) / 7 + 1 = 4, so a fifth one is missing.
    const int such = (first.daysInMonth() - firstSuch) / 7 + 1;
    // The sign does not matter: a fifth weekday from the end exists exactly when there are five.
    return std::abs(d.position) <= such;
}

// The days a rule gives in a month when some month can lack all of them:
// day numbers above 28, or fifth weekdays. Nothing when the rule picks its
// days otherwise (BYSETPOS, plain weekdays, day numbers with weekdays, days
// counted from the end, a day every month has).
struct MonthDays {
    std::vector<int> numbers;
    std::vector<WeekdayPart> weekdays;

    // One existing day is enough for the month to count. For days 30 and 31, April is kept because
    // of the 30th, while February has neither and is passed over.
    bool existsIn(int year, int month) const {
        const int length = QDate(year, month, 1).daysInMonth();
        for (int n : numbers)
            if (n <= length) return true;
        for (const WeekdayPart& d : weekdays)
            if (hasWeekdayPart(year, month, d)) return true;
        return false;
    }
    // "31-го", "30-го и 31-го", "пятой пятницы".
    QString missingText() const {
        // daysOfMonth fills only one of the two lists, so the text is either all day numbers or
        // all weekdays.
        QStringList parts;
        for (int n : numbers) parts << QString::number(n) % QStringLiteral("-го");
        for (const WeekdayPart& d : weekdays) parts << weekdayPartGenitive(d);
        return joined(parts);
    }
};

std::optional<MonthDays> daysOfMonth(const ReadRule& r, DateTime start) {
    // Positions within a set and the parts kept only as a flag can't be checked against a month
    // here, so no warning is given.
    if (!r.setPos.empty() || r.otherParts) return std::nullopt;
    if (!r.monthDays.empty() && !r.byDay.empty()) return std::nullopt;
    MonthDays m;
    for (int d : r.monthDays) {
        // A single day up to 28 silences the whole rule: with days 15 and 31 each month still has
        // its 15th. Negative numbers also end here.
        if (d <= 28) return std::nullopt;
        m.numbers.push_back(d);
    }
    for (const WeekdayPart& d : r.byDay) {
        // Every month has at least 28 days and so four of each weekday; only a fifth can be
        // missing. Plain weekdays, with position 0, leave here too.
        if (std::abs(d.position) != 5) return std::nullopt;
        m.weekdays.push_back(d);
    }
    // The rule names no day, so the start's own day decides, as in the wording: a monthly rule
    // started on the 31st skips April.
    if (m.numbers.empty() && m.weekdays.empty()) {
        if (start.day() <= 28) return std::nullopt;
        m.numbers.push_back(start.day());
    }
    return m;
}

// A monthly line names the month without its year, so a range over several years would repeat it;
// only its first occurrence is kept.
void addOnce(QStringList& lines, const QString& line) {
    if (!lines.contains(line)) lines << line;
}

// The months (or years) of the rule's rhythm, from `from` to `last`, that
// lack the rule's day.
void monthWarnings(const ReadRule& r, DateTime start, DateTime from, std::optional<QDate> last,
                   QStringList& out) {
    const bool yearly = r.freq == Frequency::Yearly;
    if (!yearly && r.freq != Frequency::Monthly) return;
    const std::optional<MonthDays> days = daysOfMonth(r, start);
    if (!days) return;
    std::vector<int> months;
    // Other numbers are dropped because existsIn builds a QDate from the month.
    for (int m : r.months)
        if (m >= 1 && m <= 12) months.push_back(m);
    // An empty list means different things: for a yearly rule the start's month, for a monthly one
    // no limit, which inMonths handles.
    if (yearly && months.empty()) months.push_back(start.month());
    // Nothing before the rule's start is reported, even when the period asked about begins
    // earlier.
    const DateTime begin = std::max(start, from);
    if (yearly) {
        // Without firings the walk covers eight years, both ends included.
        const int lastYear = last ? last->year() : begin.year() + 7;
        for (int y = begin.year(); y <= lastYear; ++y) {
            // The rhythm is counted from the start's year, not from the first year looked at: a
            // start in 2024 with interval 4 checks 2024 and 2028 and passes over 2026.
            if ((y - start.year()) % r.interval != 0) continue;
            // A year is skipped only when none of the rule's months has the day; one month that
            // has it keeps the year.
            if (std::any_of(months.begin(), months.end(),
                            [&](int m) { return days->existsIn(y, m); }))
                continue;
            const QString year = QString::number(y);
            // The "-го" is removed because a month name follows: "29-го" becomes "29 февраля".
            // Weekday phrases such as "пятой пятницы" contain no "-го" and stay unchanged.
            out << QStringLiteral("В ") % year % QStringLiteral(" году нет ") %
                       days->missingText().replace(QStringLiteral("-го"), QString()) %
                       QLatin1Char(' ') % monthWord(monthGenitive, months.front()) %
                       QStringLiteral(": ") % year % QStringLiteral(" год пропускается");
        }
        return;
    }
    auto inMonths = [&](int m) {
        return months.empty() || std::find(months.begin(), months.end(), m) != months.end();
    };
    // Months are numbered continuously, so steps cross the year's end: November 2026 is 2026 * 12
    // + 10 = 24322, and January 2027 is two more. The loop turns an index back with / 12 and % 12
    // + 1.
    const int startIndex = start.year() * 12 + start.month() - 1;
    const int firstIndex = begin.year() * 12 + begin.month() - 1;
    const int lastIndex = last ? last->year() * 12 + last->month() - 1 : firstIndex + 11;
    for (int i = firstIndex; i <= lastIndex; ++i) {
        // Again counted from the start's month: with interval 2 from November, December is passed
        // over and January is checked.
        if ((i - startIndex) % r.interval != 0) continue;
        const int y = i / 12;
        const int m = i % 12 + 1;
        // Months outside the rule's list are not its occurrences, so their missing day is no news.
        if (!inMonths(m) || days->existsIn(y, m)) continue;
        addOnce(out, QStringLiteral("В ") % monthWord(monthPrepositional, m) %
                         QStringLiteral(" нет ") % days->missingText() % QStringLiteral(": ") %
                         monthWord(monthNominative, m) % QStringLiteral(" пропускается"));
    }
}

QString minuteText(DateTime t) {
    return twoDigits(t.hour()) % QLatin1Char(':') % twoDigits(t.minute());
}

}  // namespace

QStringList ruleWarnings(const QString& rrule, DateTime start, DateTime from,
                         const std::vector<DateTime>& firings, const ClockGaps& gaps) {
    QStringList out;
    const std::optional<ReadRule> read = readRule(rrule);
    if (!read) return out;
    std::optional<QDate> last;
    // The last element is taken as the latest, so the firings must come in ascending order. Its
    // month or year bounds the check for missing days.
    if (!firings.empty()) last = dateOf(firings.back());
    monthWarnings(*read, start, from, last, out);
    for (DateTime t : firings) {
        // A firing outside any clock gap happens at its own time and needs no line.
        const std::optional<ClockGap> gap = gaps.gapAt(t);
        if (!gap) continue;
        // The first minute the clock shows again, whose check fires it.
        const DateTime at = gap->end.minuteStart();
        out << momentText(t) % QStringLiteral(" пропускается при переводе часов: сработает в ") %
                   minuteText(at);
    }
    return out;
}

}  // namespace velmora
