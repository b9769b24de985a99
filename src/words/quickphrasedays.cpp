// SPDX-License-Identifier: GPL-3.0-or-later
// The quick-add phrase reader's days: weekdays, ordinals, month names and
// dates, the day a clause names, and placing a start or an end said.
#include "words/quickphrasereader.h"

#include "words/wording.h"

namespace velmora::quickphrase_reader {

// A weekday in any case form, singular or plural, or its two-letter name.
int Reader::weekdayAt(int i) const {
    const QString& t = w(i);
    static const std::pair<const char16_t*, int> stems[] = {
        {u"понедельник", 1}, {u"вторник", 2}, {u"сред", 3},     {u"четверг", 4},
        {u"пятниц", 5},      {u"суббот", 6},  {u"воскресен", 7}};
    static const char16_t* const endings[] = {u"",   u"а",   u"у",    u"ом",  u"е",   u"и",  u"ов",
                                              u"ам", u"ами", u"ах",   u"ы",   u"ой",  u"ою", u"ей",
                                              u"ею", u"ье",  u"ья",   u"ью",  u"ьем", u"ьи", u"ий",
                                              u"ия", u"ьям", u"ьями", u"ьях", u"ию",  u"ием"};
    for (const auto& [stem, day] : stems) {
        const QStringView s(stem);
        if (!t.startsWith(s)) continue;
        const QStringView rest = QStringView(t).sliced(s.size());
        for (const char16_t* e : endings)
            if (rest == QStringView(e)) return day;
    }
    static const char16_t* const shortNames[] = {u"пн", u"вт", u"ср", u"чт", u"пт", u"сб", u"вс"};
    for (int d = 0; d < 7; ++d)
        if (t == QStringView(shortNames[d])) return d + 1;
    return 0;
}

// «первый» ... «пятый», «последний» in any gender and case: 1..5, -1; 0 for none.
int Reader::ordinalAt(int i) const {
    const QString& t = w(i);
    static const std::pair<const char16_t*, int> stems[] = {
        {u"перв", 1}, {u"втор", 2}, {u"трет", 3}, {u"четверт", 4}, {u"пят", 5}, {u"последн", -1}};
    static const char16_t* const endings[] = {u"ый", u"ой", u"ий", u"ая", u"яя", u"ую",  u"юю",
                                              u"ое", u"ее", u"ья", u"ью", u"ье", u"ого", u"его"};
    for (const auto& [stem, value] : stems) {
        const QStringView s(stem);
        if (!t.startsWith(s)) continue;
        const QStringView rest = QStringView(t).sliced(s.size());
        for (const char16_t* e : endings)
            if (rest == QStringView(e)) return value;
    }
    return 0;
}

int Reader::monthNameAt(int i) const {
    return monthOfWord(w(i));
}

// A date: «25 декабря [2027 [года]]», «25.12», «25.12.2027», «25.12.27».
// The calendar is checked later, where the year is known.
int Reader::dateAt(int i, DaySaid& said) const {
    said = DaySaid{};
    said.kind = DaySaid::Date;
    const QString& t = w(i);
    if (t.contains(u'.')) {
        const QStringList parts = t.split(u'.');
        if (parts.size() < 2 || parts.size() > 3 || parts[0].size() > 2 || parts[1].size() > 2 ||
            !std::all_of(parts.begin(), parts.end(), [](const QString& p) { return allDigits(p); }))
            return 0;
        said.day = parts[0].toInt();
        said.month = parts[1].toInt();
        if (parts.size() == 3) {
            if (parts[2].size() == 2)
                said.year = 2000 + parts[2].toInt();
            else if (parts[2].size() == 4)
                said.year = parts[2].toInt();
            else
                return 0;
        }
        return 1;
    }
    const auto n = number(i, 31);
    if (!n || n->words) return 0;
    const int month = monthNameAt(i + 1);
    if (!month) return 0;
    said.day = n->value;
    said.month = month;
    int length = 2;
    if (const QString& y = w(i + 2); allDigits(y) && y.size() == 4) {
        said.year = y.toInt();
        length = 3;
        if (w(i + 3) == u"года" || w(i + 3) == u"г" || w(i + 3) == u"год") length = 4;
    }
    return length;
}

// A day: «сегодня», «завтра», «послезавтра», a weekday, a date; or «последний
// день месяца» (lastOfMonth). The tokens taken, 0 for none.
int Reader::dayWords(int i, DaySaid& said, bool& lastOfMonth) const {
    lastOfMonth = false;
    said = DaySaid{};
    const QString& t = w(i);
    if (t == u"сегодня") {
        said.today = true;
        return 1;
    }
    if (t == u"завтра") {
        said.offset = 1;
        return 1;
    }
    if (t == u"послезавтра") {
        said.offset = 2;
        return 1;
    }
    if (const int wd = weekdayAt(i)) {
        said.kind = DaySaid::Weekday;
        said.weekday = wd;
        return 1;
    }
    // «в эту пятницу»: this week's (Monday to Sunday); «в следующую
    // пятницу»: next week's.
    static const char16_t* const thisWords[] = {u"эту", u"этот", u"это", u"этого", u"этой"};
    static const char16_t* const nextWords[] = {u"следующую", u"следующий", u"следующее",
                                                u"следующего", u"следующей"};
    const bool thisWeek = std::any_of(std::begin(thisWords), std::end(thisWords),
                                      [&](const char16_t* x) { return t == QStringView(x); });
    const bool nextWeek = std::any_of(std::begin(nextWords), std::end(nextWords),
                                      [&](const char16_t* x) { return t == QStringView(x); });
    if (const int wd = weekdayAt(i + 1); wd && (thisWeek || nextWeek)) {
        const DateTime today = now_.datePart();
        const DateTime d = addDays(today, wd - today.weekdayFromMonday() + (nextWeek ? 7 : 0));
        if (d < today)
            refuse(quoted(i, i + 2) % QStringLiteral(" — на этой неделе уже прошло (") %
                   shortDateText(d) % QStringLiteral(")"));
        said.kind = DaySaid::Date;
        said.year = d.year();
        said.month = d.month();
        said.day = d.day();
        said.nextWeek = nextWeek;
        return 2;
    }
    if (ordinalAt(i) == -1 && (w(i + 1) == u"день" || w(i + 1) == u"число") &&
        w(i + 2) == u"месяца") {
        lastOfMonth = true;
        return 3;
    }
    return dateAt(i, said);
}

// A date said must be one of the calendar («31 февраля» is none).
void Reader::checkDate(const DaySaid& said, int from, int to) const {
    if (said.kind != DaySaid::Date) return;
    const bool ok = said.year != 0 ? validDate(said.year, said.month, said.day)
                                   : said.month >= 1 && said.month <= 12 && said.day >= 1 &&
                                         said.day <= daysInMonth(2000, said.month);
    if (!ok) refuse(quoted(from, to) % QStringLiteral(" — такой даты нет"));
}

// A day after a preposition at `from`, its words beginning at k.
int Reader::dayClause(int i, int from, int k) {
    (void)i;
    // «в последнюю пятницу месяца», «во второй вторник месяца»: monthly.
    if (const int ord = ordinalAt(k); ord != 0 && weekdayAt(k + 1) && w(k + 2) == u"месяца") {
        if (freq_ == Freq::Monthly && nth_ == 0 && !monthDaySaid_.given())
            repeatSaid_.text = repeatSaid_.text.chopped(1) % QLatin1Char(' ') %
                               wordsOf(from, k + 3) % QStringLiteral("»");  // «каждый месяц в …»
        else
            setRepeat(Freq::Monthly, from, k + 3);
        nth_ = ord;
        weekdays_[static_cast<std::size_t>(weekdayAt(k + 1))] = true;
        return k + 3 - from;
    }
    DaySaid said;
    bool last = false;
    const int n = dayWords(k, said, last);
    if (!n) return 0;
    if (last) return monthDay(-1, from, k + n);
    checkDate(said, from, k + n);
    if (said.kind == DaySaid::Weekday && freq_ == Freq::Weekly && !daySaid_.given()) {
        // «каждую неделю в пятницу»
        addWeekday(said.weekday, from, k + n);
        return k + n - from;
    }
    claim(daySaid_, QStringLiteral("день"), from, k + n);
    day_ = said;
    return k + n - from;
}

// A day said for a start or an end, from today on: «с завтра», «до пятницы»,
// «до 30 мая» (the next 30 May from today on).
DateTime Reader::placeDay(const DaySaid& said) const {
    const DateTime today = now_.datePart();
    switch (said.kind) {
        case DaySaid::Offset:
            return addDays(today, said.offset);
        case DaySaid::Weekday:
            return addDays(today, floorMod(said.weekday - today.weekdayFromMonday(), 7));
        default:
            break;
    }
    if (said.year != 0) {
        if (!validDate(said.year, said.month, said.day))
            refuse(QStringLiteral("%1.%2.%3 — такой даты нет")
                       .arg(twoDigits(said.day), twoDigits(said.month))
                       .arg(said.year));
        const DateTime d = DateTime::fromDate(said.year, said.month, said.day);
        if (d < today) refuse(shortDateText(d) % QStringLiteral(" уже прошло"));
        return d;
    }
    for (int y = today.year(); y <= today.year() + 8 && y <= LastYear; ++y) {
        if (!validDate(y, said.month, said.day)) continue;
        const DateTime d = DateTime::fromDate(y, said.month, said.day);
        if (d >= today) return d;
    }
    refuse(QStringLiteral("такой даты нет"));
}

}  // namespace velmora::quickphrase_reader
