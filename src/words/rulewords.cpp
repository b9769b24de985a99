// SPDX-License-Identifier: GPL-3.0-or-later
#include "words/rulewords.h"

#include "platform/clockgaps.h"
#include "tasks/repeatrule.h"
#include "words/wording.h"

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

struct ReadRule {
    Frequency freq = Frequency::Daily;
    int interval = 1;
    int count = 0;
    std::optional<DateTime> until;
    std::vector<WeekdayPart> byDay;
    std::vector<int> monthDays;
    std::vector<int> months;
    std::vector<int> setPos;
    bool otherParts = false;  // BYYEARDAY, BYWEEKNO, WKST

    bool plainWeekdays() const {
        return !byDay.empty() && std::all_of(byDay.begin(), byDay.end(),
                                             [](const WeekdayPart& d) { return d.position == 0; });
    }
    std::set<int> weekdaySet() const {
        std::set<int> s;
        for (const WeekdayPart& d : byDay) s.insert(d.weekday);
        return s;
    }
};

// The rule as the task's rule reads it: what it refuses has no words.
std::optional<ReadRule> readRule(const QString& rrule) {
    const RepeatRule rule = RepeatRule::read(rrule);
    if (!rule.ok()) return std::nullopt;
    const RuleParts& p = rule.parts();
    ReadRule r;
    r.freq = p.frequency;
    r.interval = std::max(1, p.interval);
    r.count = p.count;
    if (p.until) r.until = p.until->datePart();
    for (const RuleParts::WeekdayPosition& d : p.byDay) r.byDay.push_back({d.position, d.weekday});
    r.monthDays = p.byMonthDay;
    r.months = p.byMonth;
    r.setPos = p.bySetPos;
    r.otherParts = p.otherParts;
    return r;
}

// "Ежемесячно", "Каждые 3 месяца", "Каждую 21 неделю".
QString everyText(Frequency freq, int n) {
    struct Unit {
        const char16_t* once;
        bool feminine;
        const char16_t* one;
        const char16_t* few;
        const char16_t* many;
    };
    Unit u{};
    switch (freq) {
        case Frequency::Daily:
            u = {u"Ежедневно", false, u"день", u"дня", u"дней"};
            break;
        case Frequency::Weekly:
            u = {u"Еженедельно", true, u"неделю", u"недели", u"недель"};
            break;
        case Frequency::Monthly:
            u = {u"Ежемесячно", false, u"месяц", u"месяца", u"месяцев"};
            break;
        case Frequency::Yearly:
            u = {u"Ежегодно", false, u"год", u"года", u"лет"};
            break;
    }
    if (n == 1) return QString::fromUtf16(u.once);
    const QString every = pluralWord(n, u.feminine ? u"Каждую" : u"Каждый", u"Каждые", u"Каждые");
    return every % QLatin1Char(' ') % counted(n, u.one, u.few, u.many);
}

// "по будням", "по выходным", "каждый день", "по понедельникам и средам".
QString weekdaySetText(const std::set<int>& days) {
    if (days == std::set<int>{1, 2, 3, 4, 5}) return QStringLiteral("по будням");
    if (days == std::set<int>{6, 7}) return QStringLiteral("по выходным");
    if (days.size() == 7) return QStringLiteral("каждый день");
    QStringList names;
    for (int d : days) names << weekdayWords(d).dativePlural.toString();
    return QStringLiteral("по ") % joined(names);
}

// "пятница", "пятница или суббота": the weekdays a day must be.
QString weekdayNamesText(const std::set<int>& days) {
    QStringList names;
    for (int d : days) names << weekdayWords(d).nominative.toString();
    QString text = names.takeLast();
    if (!names.isEmpty()) text = names.join(QStringLiteral(", ")) % QStringLiteral(" или ") % text;
    return text;
}

// "во второй вторник", "в последнюю пятницу", "по понедельникам".
QString weekdayPartText(const WeekdayPart& d) {
    const WeekdayWords& w = weekdayWords(d.weekday);
    if (d.position == 0) return QStringLiteral("по ") % w.dativePlural;
    return inBefore(ordinalText(d.position, w.gender) % QLatin1Char(' ') % w.accusative);
}

// "в марте и сентябре".
QString inMonthsText(const std::vector<int>& months) {
    QStringList in;
    for (int m : months) in << monthName(m, MonthCase::Prepositional);
    return inBefore(joined(in));
}

// A day of the month: "15-го" (of "15-го числа"), "в последний день",
// "в предпоследний день", "в 3-й с конца день".
QString monthDayText(int day) {
    if (day > 0) return QString::number(day) % QStringLiteral("-го");
    return inBefore(ordinalText(day, Gender::Masculine) % QStringLiteral(" день"));
}

// What a monthly rule gives within its month: "15-го числа", "в последний
// день", "во второй вторник", "в последний будний день".
QString withinMonthText(const ReadRule& r, DateTime start) {
    if (!r.setPos.empty() && r.plainWeekdays() && r.monthDays.empty()) {
        const std::set<int> days = r.weekdaySet();
        QStringList which;
        for (int p : r.setPos) which << ordinalText(p, Gender::Masculine);
        QString of;
        if (days == std::set<int>{1, 2, 3, 4, 5})
            of = QStringLiteral("будний день");
        else if (days == std::set<int>{6, 7})
            of = QStringLiteral("выходной день");
        else
            of = QStringLiteral("из дней ") % weekdaySetText(days);
        return inBefore(joined(which) % QLatin1Char(' ') % of);
    }
    if (!r.monthDays.empty() && r.plainWeekdays()) {
        // Both given, each limits the other: the days of those numbers that
        // are such weekdays («13-го числа, если это пятница»).
        ReadRule numbers = r;
        numbers.byDay.clear();
        return withinMonthText(numbers, start) % QStringLiteral(", если это ") %
               weekdayNamesText(r.weekdaySet());
    }
    QStringList parts;
    QStringList numbered;
    for (int d : r.monthDays) {
        if (d > 0)
            numbered << monthDayText(d);
        else
            parts << monthDayText(d);
    }
    if (r.monthDays.empty() && r.byDay.empty()) numbered << monthDayText(start.day());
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
    if (r.months.empty() && !r.byDay.empty() && r.monthDays.empty() && r.setPos.empty()) {
        // Weekdays of the whole year: every such one, or the n-th of the year.
        if (r.plainWeekdays()) return weekdaySetText(r.weekdaySet());
        QStringList which;
        for (const WeekdayPart& d : r.byDay) which << weekdayPartText(d) % QStringLiteral(" года");
        return joined(which);
    }
    std::vector<int> months = r.months;
    if (months.empty()) months.push_back(start.month());
    QStringList genitives;
    for (int m : months) genitives << monthName(m, MonthCase::Genitive);
    const bool plainDays =
        r.byDay.empty() && r.setPos.empty() &&
        std::all_of(r.monthDays.begin(), r.monthDays.end(), [](int d) { return d > 0; });
    if (plainDays) {
        QStringList days;
        for (int d : r.monthDays) days << QString::number(d);
        if (days.isEmpty()) days << QString::number(start.day());
        QStringList each;
        for (const QString& g : genitives) each << joined(days) % QLatin1Char(' ') % g;
        return joined(each);
    }
    if (r.plainWeekdays() && r.setPos.empty() && r.monthDays.empty())
        return weekdaySetText(r.weekdaySet()) % QLatin1Char(' ') % inMonthsText(months);
    if (r.plainWeekdays() && r.setPos.empty()) {
        // «13 февраля, если это пятница».
        ReadRule numbers = r;
        numbers.byDay.clear();
        return withinYearText(numbers, start) % QStringLiteral(", если это ") %
               weekdayNamesText(r.weekdaySet());
    }
    return withinMonthText(r, start) % QLatin1Char(' ') % joined(genitives);
}

// The main part of the words, without the end and the exceptions.
QString rhythmText(const ReadRule& r, DateTime start) {
    switch (r.freq) {
        case Frequency::Daily:
        case Frequency::Weekly: {
            std::set<int> days = r.weekdaySet();
            if (r.freq == Frequency::Weekly && days.empty()) days.insert(start.weekdayFromMonday());
            QString words;
            if (!r.byDay.empty() && !r.plainWeekdays()) {
                // Weekdays with positions make no sense in a week: said as read.
                words = everyText(r.freq, r.interval);
                for (const WeekdayPart& d : r.byDay) words += QLatin1Char(' ') % weekdayPartText(d);
            } else if (days.empty()) {
                words = everyText(r.freq, r.interval);
            } else if (r.interval == 1) {
                words = capitalized(weekdaySetText(days));
            } else {
                words = everyText(r.freq, r.interval) % QLatin1Char(' ') % weekdaySetText(days);
            }
            if (!r.monthDays.empty()) {
                ReadRule numbers = r;
                numbers.byDay.clear();
                numbers.setPos.clear();
                words += QStringLiteral(", ") % withinMonthText(numbers, start);
            }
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
            if (r.interval == 1 && r.months.empty() && r.monthDays.empty() && r.setPos.empty() &&
                r.plainWeekdays())
                return capitalized(withinYearText(r, start));
            break;
    }
    return everyText(r.freq, r.interval) % QStringLiteral(", ") % withinYearText(r, start);
}

// BYSETPOS is spoken of only where the words say it ("в последний будний
// день"); the parts the words never cover are said to be there.
bool saysAllParts(const ReadRule& r) {
    if (r.otherParts) return false;
    // Numbered weekdays limited by day numbers: no words of ours say it.
    if (!r.monthDays.empty() && !r.byDay.empty() && !r.plainWeekdays()) return false;
    if (r.setPos.empty()) return true;
    return (r.freq == Frequency::Monthly || r.freq == Frequency::Yearly) && r.plainWeekdays() &&
           r.monthDays.empty();
}

}  // namespace

QString ruleWords(const QString& rrule, DateTime start, const std::vector<DateTime>& exceptions) {
    const std::optional<ReadRule> read = readRule(rrule);
    if (!read) return QString();
    const ReadRule& r = *read;
    QString words;
    if (saysAllParts(r)) {
        words = rhythmText(r, start);
        if (r.count > 0) words += QStringLiteral(", ") % counted(r.count, u"раз", u"раза", u"раз");
        if (r.until) words += QStringLiteral(", до ") % shortDateText(*r.until);
    } else {
        // Words that left a part out would say another rule: its own text.
        words = QStringLiteral("По правилу ") % rrule.trimmed();
    }
    if (!exceptions.empty()) {
        QStringList dates;
        constexpr std::size_t shown = 3;
        for (std::size_t i = 0; i < exceptions.size() && i < shown; ++i)
            dates << shortDateText(exceptions[i]);
        if (exceptions.size() > shown)
            dates << QStringLiteral("ещё ") % counted(static_cast<int>(exceptions.size() - shown),
                                                      u"дата", u"даты", u"дат");
        words += QStringLiteral(", кроме ") % joined(dates);
    }
    return words;
}

namespace {

// "пятой пятницы", "пятого вторника", "пятого с конца вторника".
QString weekdayPartGenitive(const WeekdayPart& d) {
    const WeekdayWords& w = weekdayWords(d.weekday);
    static const char16_t* const fifth[] = {u"пятого", u"пятой", u"пятого"};
    QString pos = QString::fromUtf16(fifth[static_cast<std::size_t>(w.gender)]);
    if (d.position < 0) pos += QStringLiteral(" с конца");
    return pos % QLatin1Char(' ') % w.genitive;
}

// Whether the month has the n-th (or n-th last) such weekday.
bool hasWeekdayPart(int year, int month, const WeekdayPart& d) {
    const int firstWeekday = DateTime::fromDate(year, month, 1).weekdayFromMonday();
    const int firstSuch = (d.weekday - firstWeekday + 7) % 7 + 1;
    const int such = (daysInMonth(year, month) - firstSuch) / 7 + 1;
    return std::abs(d.position) <= such;
}

// The days a rule gives in a month when some month can lack all of them:
// day numbers above 28, or fifth weekdays. Nothing when the rule picks its
// days otherwise (BYSETPOS, plain weekdays, day numbers with weekdays, days
// counted from the end, a day every month has).
struct MonthDays {
    std::vector<int> numbers;
    std::vector<WeekdayPart> weekdays;

    bool existsIn(int year, int month) const {
        const int length = daysInMonth(year, month);
        for (int n : numbers)
            if (n <= length) return true;
        for (const WeekdayPart& d : weekdays)
            if (hasWeekdayPart(year, month, d)) return true;
        return false;
    }
    // "31-го", "30-го и 31-го", "пятой пятницы".
    QString missingText() const {
        QStringList parts;
        for (int n : numbers) parts << QString::number(n) % QStringLiteral("-го");
        for (const WeekdayPart& d : weekdays) parts << weekdayPartGenitive(d);
        return joined(parts);
    }
};

std::optional<MonthDays> daysOfMonth(const ReadRule& r, DateTime start) {
    if (!r.setPos.empty() || r.otherParts) return std::nullopt;
    if (!r.monthDays.empty() && !r.byDay.empty()) return std::nullopt;
    MonthDays m;
    for (int d : r.monthDays) {
        if (d <= 28) return std::nullopt;
        m.numbers.push_back(d);
    }
    for (const WeekdayPart& d : r.byDay) {
        if (std::abs(d.position) != 5) return std::nullopt;
        m.weekdays.push_back(d);
    }
    if (m.numbers.empty() && m.weekdays.empty()) {
        if (start.day() <= 28) return std::nullopt;
        m.numbers.push_back(start.day());
    }
    return m;
}

void addOnce(QStringList& lines, const QString& line) {
    if (!lines.contains(line)) lines << line;
}

// The months (or years) of the rule's rhythm, from `from` to `last`, that
// lack the rule's day.
void monthWarnings(const ReadRule& r, DateTime start, DateTime from, std::optional<DateTime> last,
                   QStringList& out) {
    const bool yearly = r.freq == Frequency::Yearly;
    if (!yearly && r.freq != Frequency::Monthly) return;
    const std::optional<MonthDays> days = daysOfMonth(r, start);
    if (!days) return;
    std::vector<int> months;
    for (int m : r.months)
        if (m >= 1 && m <= 12) months.push_back(m);
    if (yearly && months.empty()) months.push_back(start.month());
    const DateTime begin = std::max(start, from);
    if (yearly) {
        const int lastYear = last ? last->year() : begin.year() + 7;
        for (int y = begin.year(); y <= lastYear; ++y) {
            if ((y - start.year()) % r.interval != 0) continue;
            if (std::any_of(months.begin(), months.end(),
                            [&](int m) { return days->existsIn(y, m); }))
                continue;
            const QString year = QString::number(y);
            out << QStringLiteral("В ") % year % QStringLiteral(" году нет ") %
                       days->missingText().replace(QStringLiteral("-го"), QString()) %
                       QLatin1Char(' ') % monthName(months.front(), MonthCase::Genitive) %
                       QStringLiteral(": ") % year % QStringLiteral(" год пропускается");
        }
        return;
    }
    auto inMonths = [&](int m) {
        return months.empty() || std::find(months.begin(), months.end(), m) != months.end();
    };
    const int startIndex = start.year() * 12 + start.month() - 1;
    const int firstIndex = begin.year() * 12 + begin.month() - 1;
    const int lastIndex = last ? last->year() * 12 + last->month() - 1 : firstIndex + 11;
    for (int i = firstIndex; i <= lastIndex; ++i) {
        if ((i - startIndex) % r.interval != 0) continue;
        const int y = i / 12;
        const int m = i % 12 + 1;
        if (!inMonths(m) || days->existsIn(y, m)) continue;
        addOnce(out, QStringLiteral("В ") % monthName(m, MonthCase::Prepositional) %
                         QStringLiteral(" нет ") % days->missingText() % QStringLiteral(": ") %
                         monthName(m, MonthCase::Nominative) % QStringLiteral(" пропускается"));
    }
}

}  // namespace

QStringList ruleWarnings(const QString& rrule, DateTime start, DateTime from,
                         const std::vector<DateTime>& firings, const ClockGaps& gaps) {
    QStringList out;
    const std::optional<ReadRule> read = readRule(rrule);
    if (!read) return out;
    std::optional<DateTime> last;
    if (!firings.empty()) last = firings.back().datePart();
    monthWarnings(*read, start, from, last, out);
    for (DateTime t : firings) {
        const std::optional<ClockGap> gap = gaps.gapAt(t);
        if (!gap) continue;
        // The first minute the clock shows again, whose check fires it.
        const DateTime at = gap->end.minuteStart();
        out << momentText(t) % QStringLiteral(" пропускается при переводе часов: сработает в ") %
                   clockText(at);
    }
    return out;
}

}  // namespace velmora
