// SPDX-License-Identifier: GPL-3.0-or-later
// The quick-add phrase reader's numbers and times: counts in digits or
// words, the units of «через» and «каждые», a time of day, «через …».
#include "words/quickphrasereader.h"

#include "words/wording.h"

namespace velmora::quickphrase_reader {

namespace {

// Number words up to 59 (the minutes' range), in the forms a count takes.
std::optional<int> unitWord(const QString& w) {
    // Exact matches on the normalized token, case forms included. The table stops at 19 because
    // larger numbers are built from a round ten and a unit in number().
    static const std::pair<const char16_t*, int> words[] = {
        {u"ноль", 0},         {u"нуль", 0},         {u"один", 1},        {u"одна", 1},
        {u"одну", 1},         {u"одно", 1},         {u"два", 2},         {u"две", 2},
        {u"три", 3},          {u"четыре", 4},       {u"пять", 5},        {u"шесть", 6},
        {u"семь", 7},         {u"восемь", 8},       {u"девять", 9},      {u"десять", 10},
        {u"одиннадцать", 11}, {u"двенадцать", 12},  {u"тринадцать", 13}, {u"четырнадцать", 14},
        {u"пятнадцать", 15},  {u"шестнадцать", 16}, {u"семнадцать", 17}, {u"восемнадцать", 18},
        {u"девятнадцать", 19}};
    for (const auto& [text, value] : words)
        if (w == QStringView(text)) return value;
    return std::nullopt;
}

// Gives the round ten only; number() looks at the next token for a unit, so «сорок пять» becomes
// 40 + 5 over two tokens.
std::optional<int> tensWord(const QString& w) {
    if (w == u"двадцать") return 20;
    if (w == u"тридцать") return 30;
    if (w == u"сорок") return 40;
    if (w == u"пятьдесят") return 50;
    return std::nullopt;
}

// Ordinal endings of digits: «1-го», «2-е», «5-й».
QStringView withoutOrdinalEnding(QStringView w) {
    // The hyphen is part of each ending, so at most one can match: «1-ого» does not end with
    // «-го». The result is a view into the caller's string and lives no longer than it.
    for (const char16_t* end : {u"-го", u"-ого", u"-е", u"-ое", u"-й", u"-ый", u"-ий"}) {
        const QStringView e(end);
        // The strict size test keeps a token that is nothing but an ending whole, so the result is
        // not emptied.
        if (w.size() > e.size() && w.endsWith(e)) return w.chopped(e.size());
    }
    return w;
}

bool isHourWord(const QString& w) {
    return w == u"час" || w == u"часа" || w == u"часов" || w == u"ч";
}

// Words after a number that make it a count or a day of the month; atTime() uses them to turn down
// both an hour and minutes.
bool isCountWord(const QString& w) {
    return w == u"раз" || w == u"раза" || w == u"числа" || w == u"число";
}

}  // namespace

// Accepts only ASCII 0 to 9, and an empty view is false, so «9:» fails on its missing minutes
// before any conversion.
bool allDigits(QStringView w) {
    return !w.isEmpty() &&
           std::all_of(w.begin(), w.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The hour of the 24 a said hour is in a part of the day; nothing when the
// hour is not in that part («в 12 вечера»).
std::optional<int> hourInPart(int hour, DayPart part) {
    switch (part) {
        case DayPart::Morning:
            // 0 to 11 stand as said; «12 утра» gives nothing.
            if (hour > 11) return std::nullopt;
            return hour;
        case DayPart::Afternoon:
            // Both clocks are accepted: «3 дня» and «15 дня» give 15. Of the rest only 12 to 17
            // pass, so «6 дня» gives nothing.
            if (hour >= 1 && hour <= 5) return hour + 12;
            if (hour < 12 || hour > 17) return std::nullopt;
            return hour;
        case DayPart::Evening:
            // 5 to 11 become 17 to 23, and 17 to 23 stay as they are; «4 вечера» and «12 вечера»
            // give nothing.
            if (hour >= 5 && hour <= 11) return hour + 12;
            if (hour < 17) return std::nullopt;
            return hour;
        case DayPart::Night:
            // Has to come before the range test below, which would reject 12. Night spans
            // midnight: 9 to 11 become 21 to 23, 0 to 4 and 21 to 23 stay, while 5 to 8 and 13 to
            // 20 give nothing.
            if (hour == 12) return 0;
            if (hour >= 9 && hour <= 11) return hour + 12;
            if (hour > 4 && hour < 21) return std::nullopt;
            return hour;
        case DayPart::None:
            break;
    }
    return hour;
}

// The limit `max` holds for words only. Digits come back whatever their size, so that a caller can
// refuse «25» by name instead of not seeing a number; each caller must check the range itself. An
// index past the end, or a quoted token, reads as empty and gives nothing.
std::optional<Number> Reader::number(int i, int max) const {
    const QString& t = w(i);
    if (t.isEmpty()) return std::nullopt;
    const QStringView digits = withoutOrdinalEnding(t);
    if (allDigits(digits)) {
        // Beyond an int: larger than any bound a caller sets.
        if (digits.size() > 9) return Number{std::numeric_limits<int>::max(), 1, false};
        // At most nine digits reach this conversion, so the value fits an int.
        return Number{digits.toInt(), 1, false};
    }
    if (const auto u = unitWord(t); u && *u <= max) return Number{*u, 1, true};
    if (const auto tens = tensWord(t); tens && *tens <= max) {
        // The unit joins only when the sum stays within the limit. With a limit of 23, «двадцать
        // три» is 23 in two tokens, but «двадцать пять» is 20 in one token, leaving «пять» for the
        // caller.
        if (const auto u = unitWord(w(i + 1)); u && *u >= 1 && *u <= 9 && *tens + *u <= max)
            return Number{*tens + *u, 2, true};
        return Number{*tens, 1, true};
    }
    return std::nullopt;
}

std::optional<Unit> Reader::unitAt(int i) const {
    const QString& t = w(i);
    static const std::pair<const char16_t*, Unit> units[] = {
        {u"минута", Minute}, {u"минуту", Minute}, {u"минуты", Minute}, {u"минут", Minute},
        {u"мин", Minute},    {u"час", Hour},      {u"часа", Hour},     {u"часов", Hour},
        {u"ч", Hour},        {u"день", Day},      {u"дня", Day},       {u"дней", Day},
        {u"сутки", Day},     {u"суток", Day},     {u"неделя", Week},   {u"неделю", Week},
        {u"недели", Week},   {u"недель", Week},   {u"месяц", Month},   {u"месяца", Month},
        {u"месяцев", Month}, {u"год", Year},      {u"года", Year},     {u"лет", Year}};
    for (const auto& [text, unit] : units)
        if (t == QStringView(text)) return unit;
    return std::nullopt;
}

// A time at token i, its clause beginning at `from` («в» or i itself): «9»,
// «9:30», «21.15», «9 часов 30 минут», «девять тридцать», with «утра», «дня»,
// «вечера», «ночи»; «полдень», «полночь». A bare time needs its colon. The
// tokens taken from i, 0 for none.
int Reader::atTime(int i, int from) {
    // Without a preposition only the colon form is accepted, so a stray number in the message is
    // not taken for a time.
    const bool afterPreposition = from < i;
    const QString& t = w(i);
    if (afterPreposition && (t == u"полдень" || t == u"полночь")) {
        // The claim comes before the fields change, since it throws when a time was already said.
        // midnight_ is kept apart because time_ is 0 for «0:00» as well.
        claim(timeSaid_, QStringLiteral("время"), from, i + 1);
        time_ = t == u"полдень" ? 12 * 60 : 0;
        midnight_ = t == u"полночь";
        return 1;
    }
    int hour = -1;
    int minute = 0;
    int k = i;
    qsizetype sep = t.indexOf(u':');
    // A dot is tried only when there is no colon and a preposition came first, as it also
    // separates dates.
    if (sep < 0 && afterPreposition) sep = t.indexOf(u'.');
    if (sep > 0) {
        const QStringView h = QStringView(t).first(sep);
        const QStringView m = QStringView(t).sliced(sep + 1);
        if (!allDigits(h) || !allDigits(m)) return 0;
        if (h.size() > 2 || m.size() != 2) {
            if (t[sep] == u':')
                refuse(quoted(from, i + 1) % QStringLiteral(" — не время суток (ЧЧ:ММ)"));
            return 0;  // «в 25.12»: a date
        }
        hour = h.toInt();
        minute = m.toInt();
        // Two-digit pairs that fit the clock are read as a time, so «в 10.12» is 10:12 here, while
        // «в 25.12» is handed back untouched. Only a colon makes the misfit an error.
        if (hour > 23 || minute > 59) {
            if (t[sep] == u'.') return 0;  // «в 25.12» is a date
            refuse(quoted(from, i + 1) % QStringLiteral(" — такого времени нет"));
        }
        ++k;
    } else {
        if (!afterPreposition) return 0;
        // The word limit of 23 lets «в двадцать пять» split into 20 and 5, which the minutes step
        // below turns into 20:05.
        const auto n = number(i, 23);
        if (!n) return 0;
        // «в 2 раза», «в 10 числа», «в 25 декабря»: not a time.
        const QString& after = w(i + n->length);
        if (isCountWord(after) || monthNameAt(i + n->length) || unitAt(i + n->length) == Minute)
            return 0;
        // Tested after the exits above, so that «в 25 декабря» is returned to the caller and not
        // refused as an hour.
        if (n->value > 23)
            refuse(quoted(from, i + n->length) % QStringLiteral(" — такого часа нет"));
        hour = n->value;
        k = i + n->length;
        const bool hourWord = isHourWord(w(k));
        if (hourWord) ++k;
        // The minutes: «9 30», «девять тридцать», «9 часов 30 минут».
        if (const auto m = number(k, 59);
            m && !isCountWord(w(k + m->length)) && (m->words || w(k).size() == 2 || hourWord)) {
            const auto u = unitAt(k + m->length);
            // A number with another unit belongs to something else: in «в 9 30 дней» the 30 is not
            // taken as minutes.
            if (!u || *u == Minute) {
                if (m->value > 59)
                    refuse(quoted(from, k + m->length) % QStringLiteral(" — такого времени нет"));
                minute = m->value;
                k += m->length + (u ? 1 : 0);
            }
        }
    }
    const QString& part = w(k);
    const DayPart p = part == u"утра"     ? DayPart::Morning
                      : part == u"дня"    ? DayPart::Afternoon
                      : part == u"вечера" ? DayPart::Evening
                      : part == u"ночи"   ? DayPart::Night
                                          : DayPart::None;
    if (p != DayPart::None) ++k;
    // The part of the day follows the minutes, so «9 30 вечера» gives hour 21 and time_ 21 * 60 +
    // 30 = 1290. refuse() throws, which is why the value can be read below without another test.
    const std::optional<int> h = hourInPart(hour, p);
    if (!h) refuse(quoted(from, k) % QStringLiteral(" — неясно, какое это время суток"));
    claim(timeSaid_, QStringLiteral("время"), from, k);
    time_ = *h * 60 + minute;
    timePart_ = p;
    return k - i;
}

// «через 15 минут», «через полчаса», «через час», «через 2 часа 30 минут»,
// «через полтора часа», «через 3 дня», «через неделю», «через месяц».
int Reader::relative(int i) {
    // Token i is «через» itself. The loop adds up amounts until a token does not continue them,
    // and nothing is stored in the reader before the claim at the end.
    int k = i + 1;
    std::int64_t minutes = 0;
    std::int64_t days = 0;
    std::int64_t months = 0;
    bool any = false;
    for (;;) {
        // «и» is stepped over only after an amount and before something that looks like another
        // one, so an «и» that opens other text stays outside.
        if (any && w(k) == u"и" && (unitAt(k + 1) || number(k + 1, 59) || w(k + 1) == u"полчаса"))
            ++k;
        const QString& t = w(k);
        if (t == u"полчаса") {
            minutes += 30;
            ++k;
            any = true;
            continue;
        }
        // One and a half is turned into whole minutes: 90 for an hour, 2160 for a day. Half a
        // minute is refused, and weeks, months and years end the loop because they are not handled
        // in halves.
        if ((t == u"полтора" || t == u"полторы") && unitAt(k + 1)) {
            const Unit u = *unitAt(k + 1);
            if (u == Hour)
                minutes += 90;
            else if (u == Minute)
                refuse(quoted(i, k + 2) % QStringLiteral(" — только целые минуты"));
            else if (u == Day)
                minutes += 36 * 60;
            else
                break;
            k += 2;
            any = true;
            continue;
        }
        // number() does not read a sign, so without this test «через -5 минут» would pass as
        // unrecognized text instead of getting a reason.
        if ((t.startsWith(u'-') || t.startsWith(u'+')) && allDigits(QStringView(t).sliced(1)) &&
            unitAt(k + 1))
            refuse(quoted(i, k + 2) % QStringLiteral(" — нужно число больше нуля"));
        // A unit alone counts as one: «через час» keeps count 1 and numLength 0, so the unit is
        // looked up at k itself.
        std::int64_t count = 1;
        int numLength = 0;
        if (const auto n = number(k, 59)) {
            count = n->value;
            numLength = n->length;
        }
        const auto u = unitAt(k + numLength);
        // A number with no unit after it is not consumed, as k has not moved past it yet.
        if (!u) break;
        if (count == 0)
            refuse(quoted(i, k + numLength + 1) % QStringLiteral(" — нужно число больше нуля"));
        const std::int64_t far = 3660;  // about ten years, in days
        switch (*u) {
            case Minute:
                minutes += count;
                break;
            case Hour:
                minutes += count * 60;
                break;
            case Day:
                days += count;
                break;
            case Week:
                days += count * 7;
                break;
            case Month:
                months += count;
                break;
            case Year:
                months += count * 12;
                break;
        }
        k += numLength + 1;
        any = true;
        // Checked after each counted unit, on 64-bit sums, so a huge count is refused before the
        // narrowing to int below. 3660 days pass and 3661 do not.
        if (days > far || months > 120 || minutes > far * MinutesPerDay)
            refuse(quoted(i, k) % QStringLiteral(" — слишком далеко"));
    }
    if (!any) return 0;
    claim(relativeSaid_, QStringLiteral("«через»"), i, k);
    // The three sums stay apart because a month has no fixed length: «через 1 месяц 2 дня 3 часа»
    // stores 1 month, 2 days and 180 minutes.
    relMinutes_ = minutes;
    relDays_ = static_cast<int>(days);
    relMonths_ = static_cast<int>(months);
    return k - i;
}

}  // namespace velmora::quickphrase_reader
