// SPDX-License-Identifier: GPL-3.0-or-later
#include "words/quickphrase.h"

#include "platform/clock.h"
#include "platform/clockgaps.h"
#include "platform/commandrefusal.h"
#include "platform/linebreaks.h"
#include "platform/numbers.h"
#include "tasks/clstask.h"
#include "tasks/nextrun.h"
#include "words/rulewords.h"
#include "words/wording.h"

#include <QStringBuilder>
#include <QStringList>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace velmora {

namespace {

// ---- calendar -------------------------------------------------------------

constexpr int FirstYear = 1900;
constexpr int LastYear = 9999;

bool validDate(int y, int m, int d) {
    return y >= FirstYear && y <= LastYear && isCalendarDate(y, m, d);
}

DateTime addDays(DateTime day, std::int64_t n) {
    return DateTime::fromSeconds(day.seconds() + n * SecondsPerDay);
}

DateTime atMinute(DateTime day, int minuteOfDay) {
    return DateTime::fromSeconds(day.datePart().seconds() + std::int64_t{minuteOfDay} * 60);
}

QString hhmm(int minuteOfDay) {
    return clockText(minuteOfDay / 60, minuteOfDay % 60);
}

int minuteOfDay(DateTime t) {
    return t.hour() * 60 + t.minute();
}

// ---- words ----------------------------------------------------------------

// A word as the reader compares it: lower case, «ё» as «е», without the
// punctuation around it (inner dots and colons stay: 9:30, 25.12; a minus
// before digits stays: -5).
QString normalized(QStringView raw) {
    static const QString outer = QStringLiteral(",;:.!?()[]«»\"'“”„…—–-");
    qsizetype b = 0;
    qsizetype e = raw.size();
    while (b < e && outer.contains(raw[b]) &&
           !(raw[b] == u'-' && b + 1 < e && raw[b + 1].isDigit()))
        ++b;
    while (e > b && outer.contains(raw[e - 1])) --e;
    QString w = raw.mid(b, e - b).toString().toLower();
    w.replace(u'ё', u'е');
    return w;
}

struct Token {
    qsizetype begin = 0;  // in the phrase
    qsizetype end = 0;
    QString w;  // normalized
    bool used = false;
    bool quoted = false;  // inside quotes: message, never a clause
};

std::vector<Token> tokensOf(QStringView phrase) {
    std::vector<Token> tokens;
    qsizetype i = 0;
    const qsizetype n = phrase.size();
    while (i < n) {
        while (i < n && phrase[i].isSpace()) ++i;
        if (i >= n) break;
        const qsizetype b = i;
        while (i < n && !phrase[i].isSpace()) ++i;
        tokens.push_back({b, i, normalized(phrase.mid(b, i - b)), false, false});
    }
    return tokens;
}

// The closing quote of an opening one, or nothing for another character.
std::optional<QChar> closingQuote(QChar open) {
    switch (open.unicode()) {
        case u'"':
            return QChar(u'"');
        case u'«':
            return QChar(u'»');
        case u'„':
        case u'“':
            return QChar(u'“') == open ? QChar(u'”') : QChar(u'“');
        default:
            return std::nullopt;
    }
}

// Marks the tokens between a pair of quotes: what is quoted is message,
// whatever words it has. A quote never closed marks nothing.
void markQuoted(QStringView phrase, std::vector<Token>& tokens) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::optional<QChar> close = closingQuote(phrase[tokens[i].begin]);
        if (!close) continue;
        for (std::size_t j = i; j < tokens.size(); ++j) {
            const QStringView raw = phrase.mid(tokens[j].begin, tokens[j].end - tokens[j].begin);
            // The closing quote, perhaps with punctuation after it.
            qsizetype e = raw.size();
            while (e > 0 && QStringView(u",;:.!?").contains(raw[e - 1])) --e;
            if (e > (j == i ? 1 : 0) && raw[e - 1] == *close) {
                for (std::size_t k = i; k <= j; ++k) tokens[k].quoted = true;
                i = j;
                break;
            }
        }
    }
}

// Number words up to 59 (the minutes' range), in the forms a count takes.
std::optional<int> unitWord(const QString& w) {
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

std::optional<int> tensWord(const QString& w) {
    if (w == u"двадцать") return 20;
    if (w == u"тридцать") return 30;
    if (w == u"сорок") return 40;
    if (w == u"пятьдесят") return 50;
    return std::nullopt;
}

bool allDigits(QStringView w) {
    return !w.isEmpty() &&
           std::all_of(w.begin(), w.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Ordinal endings of digits: «1-го», «2-е», «5-й».
QStringView withoutOrdinalEnding(QStringView w) {
    for (const char16_t* end : {u"-го", u"-ого", u"-е", u"-ое", u"-й", u"-ый", u"-ий"}) {
        const QStringView e(end);
        if (w.size() > e.size() && w.endsWith(e)) return w.chopped(e.size());
    }
    return w;
}

// A number: digits, or words up to a limit («двадцать пять» is two tokens).
struct Number {
    int value = 0;
    int length = 0;
    bool words = false;
};

// Units of «через» and «каждые».
enum Unit { Minute, Hour, Day, Week, Month, Year };

enum class Freq { None, Daily, Weekly, Monthly, Yearly };

// A day the phrase names, placed on the calendar once the time is known.
struct DaySaid {
    enum Kind { Offset, Date, Weekday } kind = Offset;
    int offset = 0;  // Offset: days from today
    int year = 0;    // Date: 0 when not said
    int month = 0;
    int day = 0;
    int weekday = 0;        // Weekday: 1..7
    bool today = false;     // «сегодня» said
    bool nextWeek = false;  // Date: «в следующую пятницу», next week's
};

// The half of the day a time belongs to: «утра», «вечера», or «каждое утро».
enum class DayPart { None, Morning, Afternoon, Evening, Night };

// The hour of the 24 a said hour is in a part of the day; nothing when the
// hour is not in that part («в 12 вечера»).
std::optional<int> hourInPart(int hour, DayPart part) {
    switch (part) {
        case DayPart::Morning:
            if (hour > 11) return std::nullopt;
            return hour;
        case DayPart::Afternoon:
            if (hour >= 1 && hour <= 5) return hour + 12;
            if (hour < 12 || hour > 17) return std::nullopt;
            return hour;
        case DayPart::Evening:
            if (hour >= 5 && hour <= 11) return hour + 12;
            if (hour < 17) return std::nullopt;
            return hour;
        case DayPart::Night:
            if (hour == 12) return 0;
            if (hour >= 9 && hour <= 11) return hour + 12;
            if (hour > 4 && hour < 21) return std::nullopt;
            return hour;
        case DayPart::None:
            break;
    }
    return hour;
}

// The words that set a part of the task, as typed; empty while not said.
struct Said {
    QString text;
    bool given() const { return !text.isEmpty(); }
};

// A failure that ends the reading: the reason, naming the words.
struct Refused {
    QString reason;
};

class Reader {
  public:
    Reader(QStringView phrase, DateTime now, const ClockGaps& gaps)
        : phrase_(phrase), now_(now), gaps_(gaps), tokens_(tokensOf(phrase)) {}

    QuickReading read();

  private:
    QString wordsOf(int from, int to) const {  // tokens [from, to)
        if (from >= to) return QString();
        const Token& a = tokens_[static_cast<std::size_t>(from)];
        const Token& b = tokens_[static_cast<std::size_t>(to - 1)];
        return phrase_.mid(a.begin, b.end - a.begin).toString();
    }
    QString quoted(int from, int to) const {
        return QStringLiteral("«") % wordsOf(from, std::min(to, end_)) % QStringLiteral("»");
    }
    const QString& w(int i) const {
        static const QString none;
        if (i < 0 || i >= end_) return none;
        const Token& t = tokens_[static_cast<std::size_t>(i)];
        return t.quoted ? none : t.w;
    }
    [[noreturn]] static void refuse(const QString& reason) { throw Refused{reason}; }
    void use(int from, int to) {
        for (int i = from; i < to && i < end_; ++i)
            tokens_[static_cast<std::size_t>(i)].used = true;
    }
    // Sets a part once; a second time names both.
    void claim(Said& slot, const QString& what, int from, int to) {
        if (slot.given())
            refuse(QStringLiteral("дважды сказано ") % what % QStringLiteral(": ") % slot.text %
                   QStringLiteral(" и ") % quoted(from, to));
        slot.text = quoted(from, to);
    }
    void setRepeat(Freq f, int from, int to) {
        claim(repeatSaid_, QStringLiteral("повторение"), from, to);
        freq_ = f;
    }

    std::optional<Number> number(int i, int max) const;
    std::optional<Unit> unitAt(int i) const;
    int weekdayAt(int i) const;
    int ordinalAt(int i) const;
    int monthNameAt(int i) const;
    int dateAt(int i, DaySaid& said) const;
    int dayWords(int i, DaySaid& said, bool& lastOfMonth) const;
    int clause(int i);
    int relative(int i);
    int every(int i);
    int byWeekdays(int i);
    int onceEvery(int i);
    int atTime(int i, int from);
    int dayClause(int i, int from, int k);
    void checkDate(const DaySaid& said, int from, int to) const;
    int monthDay(int value, int from, int to);
    void addWeekday(int weekday, int from, int to);
    QuickReading resolve();
    void checkWhatWasSaid();
    void placeRelative();
    void settleTime();
    void placeDaySaid();
    void placeOnce();
    void placeEveryFewMinutes();
    void placeRepeat();
    void checkItFires();
    QuickReading understood();
    DateTime today() const { return now_.datePart(); }
    int nowMinute() const { return minuteOfDay(now_); }
    bool once() const { return freq_ == Freq::None && every_ == 0; }
    // A day and the time of day that are after now.
    bool later(DateTime d) const { return d > today() || timeOfDay_ > nowMinute(); }
    DateTime placeOnce(int timeOfDay);
    DateTime placeDay(const DaySaid& said) const;
    bool matches(DateTime day) const;
    QString ruleText() const;
    QString message() const;
    void note(const QString& text) { notes_.push_back(text); }

    QStringView phrase_;
    DateTime now_;
    const ClockGaps& gaps_;
    std::vector<Token> tokens_;
    int end_ = 0;  // the tokens before «запустить»
    QString program_;

    Said daySaid_;
    DaySaid day_;
    Said timeSaid_;
    int time_ = 0;
    DayPart timePart_ = DayPart::None;  // said with the time
    Said dayPartSaid_;                  // «каждое утро», «каждый вечер»
    DayPart dayPart_ = DayPart::None;
    bool midnight_ = false;
    Said relativeSaid_;
    std::int64_t relMinutes_ = 0;
    int relDays_ = 0;
    int relMonths_ = 0;
    Said repeatSaid_;
    Freq freq_ = Freq::None;
    int interval_ = 1;
    std::array<bool, 8> weekdays_{};  // 1..7
    int nth_ = 0;                     // with one weekday: its place in the month (-1 the last)
    Said monthDaySaid_;
    int monthDay_ = 0;  // 1..31, -1 the last
    Said everySaid_;
    int every_ = 0;
    Said startSaid_;
    DaySaid start_;
    Said untilSaid_;
    DaySaid until_;
    DateTime untilDay_;
    Said countSaid_;
    int count_ = 0;
    QStringList notes_;
    DateTime first_;  // the task's first day
    // The task as it is read into, and what is settled on the way.
    QuickTask made_;
    int timeOfDay_ = 0;
    bool timeGiven_ = false;
    std::optional<DateTime> placed_;  // the day said, placed
};

std::optional<Number> Reader::number(int i, int max) const {
    const QString& t = w(i);
    if (t.isEmpty()) return std::nullopt;
    const QStringView digits = withoutOrdinalEnding(t);
    if (allDigits(digits)) {
        // Beyond an int: larger than any bound a caller sets.
        if (digits.size() > 9) return Number{std::numeric_limits<int>::max(), 1, false};
        return Number{digits.toInt(), 1, false};
    }
    if (const auto u = unitWord(t); u && *u <= max) return Number{*u, 1, true};
    if (const auto tens = tensWord(t); tens && *tens <= max) {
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

void Reader::addWeekday(int weekday, int from, int to) {
    if (freq_ != Freq::None && freq_ != Freq::Weekly)
        refuse(QStringLiteral("не сочетаются ") % repeatSaid_.text % QStringLiteral(" и ") %
               quoted(from, to));
    if (!repeatSaid_.given()) repeatSaid_.text = quoted(from, to);
    freq_ = Freq::Weekly;
    weekdays_[static_cast<std::size_t>(weekday)] = true;
}

// «1 числа», «в последний день месяца»: a monthly repeat unless another is said.
int Reader::monthDay(int value, int from, int to) {
    claim(monthDaySaid_, QStringLiteral("число месяца"), from, to);
    monthDay_ = value;
    if (freq_ == Freq::None) {
        freq_ = Freq::Monthly;
        if (!repeatSaid_.given()) repeatSaid_.text = monthDaySaid_.text;
    } else if (freq_ != Freq::Monthly) {
        refuse(QStringLiteral("не сочетаются ") % repeatSaid_.text % QStringLiteral(" и ") %
               monthDaySaid_.text);
    }
    return to - from;
}

bool isHourWord(const QString& w) {
    return w == u"час" || w == u"часа" || w == u"часов" || w == u"ч";
}

bool isCountWord(const QString& w) {
    return w == u"раз" || w == u"раза" || w == u"числа" || w == u"число";
}

// A time at token i, its clause beginning at `from` («в» or i itself): «9»,
// «9:30», «21.15», «9 часов 30 минут», «девять тридцать», with «утра», «дня»,
// «вечера», «ночи»; «полдень», «полночь». A bare time needs its colon. The
// tokens taken from i, 0 for none.
int Reader::atTime(int i, int from) {
    const bool afterPreposition = from < i;
    const QString& t = w(i);
    if (afterPreposition && (t == u"полдень" || t == u"полночь")) {
        claim(timeSaid_, QStringLiteral("время"), from, i + 1);
        time_ = t == u"полдень" ? 12 * 60 : 0;
        midnight_ = t == u"полночь";
        return 1;
    }
    int hour = -1;
    int minute = 0;
    int k = i;
    qsizetype sep = t.indexOf(u':');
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
        if (hour > 23 || minute > 59) {
            if (t[sep] == u'.') return 0;  // «в 25.12» is a date
            refuse(quoted(from, i + 1) % QStringLiteral(" — такого времени нет"));
        }
        ++k;
    } else {
        if (!afterPreposition) return 0;
        const auto n = number(i, 23);
        if (!n) return 0;
        // «в 2 раза», «в 10 числа», «в 25 декабря»: not a time.
        const QString& after = w(i + n->length);
        if (isCountWord(after) || monthNameAt(i + n->length) || unitAt(i + n->length) == Minute)
            return 0;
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
    int k = i + 1;
    std::int64_t minutes = 0;
    std::int64_t days = 0;
    std::int64_t months = 0;
    bool any = false;
    for (;;) {
        if (any && w(k) == u"и" && (unitAt(k + 1) || number(k + 1, 59) || w(k + 1) == u"полчаса"))
            ++k;
        const QString& t = w(k);
        if (t == u"полчаса") {
            minutes += 30;
            ++k;
            any = true;
            continue;
        }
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
        if ((t.startsWith(u'-') || t.startsWith(u'+')) && allDigits(QStringView(t).sliced(1)) &&
            unitAt(k + 1))
            refuse(quoted(i, k + 2) % QStringLiteral(" — нужно число больше нуля"));
        std::int64_t count = 1;
        int numLength = 0;
        if (const auto n = number(k, 59)) {
            count = n->value;
            numLength = n->length;
        }
        const auto u = unitAt(k + numLength);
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
        if (days > far || months > 120 || minutes > far * MinutesPerDay)
            refuse(quoted(i, k) % QStringLiteral(" — слишком далеко"));
    }
    if (!any) return 0;
    claim(relativeSaid_, QStringLiteral("«через»"), i, k);
    relMinutes_ = minutes;
    relDays_ = static_cast<int>(days);
    relMonths_ = static_cast<int>(months);
    return k - i;
}

// «каждый день», «каждые 15 минут», «каждые 2 недели», «каждый месяц»,
// «каждый год», «каждый понедельник», «каждую среду и пятницу», «каждый
// второй вторник», «каждую последнюю пятницу», «каждое 1 число».
int Reader::every(int i) {
    int k = i + 1;
    int n = 1;
    bool counted = false;
    const int ord = ordinalAt(k);
    if (ord != 0) {
        ++k;
    } else if (w(k) == u"полчаса") {
        claim(everySaid_, QStringLiteral("интервал"), i, k + 1);
        every_ = 30;
        return k + 1 - i;
    } else if (const auto num = number(k, 59)) {
        const QString& after = w(k + num->length);
        if (after == u"число" || after == u"числа") {
            if (num->value < 1 || num->value > 31)
                refuse(quoted(i, k + num->length + 1) % QStringLiteral(" — такого числа нет"));
            return monthDay(num->value, i, k + num->length + 1);
        }
        n = num->value;
        counted = true;
        k += num->length;
    }
    if (ord != 0 && (w(k) == u"число" || w(k) == u"день") && w(k + 1) == u"месяца") {
        if (ord > 1) return 0;
        return monthDay(ord, i, k + 2);
    }
    if (ord != 0 && w(k) == u"число") {
        if (ord == -1) return monthDay(-1, i, k + 1);
        return monthDay(ord, i, k + 1);
    }
    if (const int wd = weekdayAt(k)) {
        if (counted) return 0;
        if (ord != 0) {
            // «каждый второй вторник (месяца)»
            setRepeat(Freq::Monthly, i, k + 1);
            nth_ = ord;
            weekdays_[static_cast<std::size_t>(wd)] = true;
            return (w(k + 1) == u"месяца" ? k + 2 : k + 1) - i;
        }
        addWeekday(wd, i, k + 1);
        int j = k + 1;
        while (w(j) == u"и" && weekdayAt(j + 1)) {
            addWeekday(weekdayAt(j + 1), j, j + 2);
            j += 2;
        }
        return j - i;
    }
    if (!counted && ord == 0) {
        // «каждое утро», «каждый вечер», «каждую ночь»: daily, in that part of the day.
        const QString& part = w(k);
        const DayPart p = part == u"утро"    ? DayPart::Morning
                          : part == u"вечер" ? DayPart::Evening
                          : part == u"ночь"  ? DayPart::Night
                                             : DayPart::None;
        if (p != DayPart::None) {
            setRepeat(Freq::Daily, i, k + 1);
            dayPartSaid_.text = quoted(i, k + 1);
            dayPart_ = p;
            return k + 1 - i;
        }
        // «каждый будний день», «каждый выходной (день)», «каждые выходные»: as «по будням».
        const bool workday = part == u"будний" && w(k + 1) == u"день";
        const bool weekend = part == u"выходной" || part == u"выходные";
        if (workday || weekend) {
            const int to = workday || w(k + 1) == u"день" ? k + 2 : k + 1;
            setRepeat(Freq::Weekly, i, to);
            for (int d = workday ? 1 : 6; d <= (workday ? 5 : 7); ++d)
                weekdays_[static_cast<std::size_t>(d)] = true;
            return to - i;
        }
    }
    const auto u = unitAt(k);
    if (!u) return 0;
    if (ord > 0) n = ord;
    if (ord < 0 || n < 1) refuse(quoted(i, k + 1) % QStringLiteral(" — нужно число больше нуля"));
    if (*u == Minute || *u == Hour) {
        const std::int64_t minutes = *u == Hour ? std::int64_t{n} * 60 : n;
        if (minutes > std::numeric_limits<std::int16_t>::max())
            refuse(quoted(i, k + 1) % QStringLiteral(" — слишком большой интервал"));
        claim(everySaid_, QStringLiteral("интервал"), i, k + 1);
        every_ = static_cast<int>(minutes);
        return k + 1 - i;
    }
    const Freq f = *u == Day     ? Freq::Daily
                   : *u == Week  ? Freq::Weekly
                   : *u == Month ? Freq::Monthly
                                 : Freq::Yearly;
    // «1 числа каждого месяца», «каждую неделю по средам»: the days are said apart.
    const bool sameKind = freq_ == f && interval_ == 1 &&
                          (monthDaySaid_.given() || (f == Freq::Weekly && !countSaid_.given()));
    if (sameKind && repeatSaid_.given() && !repeatSaid_.text.startsWith(QStringLiteral("«кажд"))) {
        repeatSaid_.text = quoted(i, k + 1);
    } else {
        setRepeat(f, i, k + 1);
    }
    interval_ = n;
    return k + 1 - i;
}

// «раз в день», «раз в неделю», «раз в 2 недели», «раз в месяц», «раз в год»,
// «раз в час»: the repeat «каждый …» says.
int Reader::onceEvery(int i) {
    int k = i + 2;
    int n = 1;
    if (const auto num = number(k, 59); num && unitAt(k + num->length)) {
        n = num->value;
        k += num->length;
    }
    const auto u = unitAt(k);
    if (!u) return 0;
    if (n < 1) refuse(quoted(i, k + 1) % QStringLiteral(" — нужно число больше нуля"));
    if (*u == Minute || *u == Hour) {
        const std::int64_t minutes = *u == Hour ? std::int64_t{n} * 60 : n;
        if (minutes > std::numeric_limits<std::int16_t>::max())
            refuse(quoted(i, k + 1) % QStringLiteral(" — слишком большой интервал"));
        claim(everySaid_, QStringLiteral("интервал"), i, k + 1);
        every_ = static_cast<int>(minutes);
        return k + 1 - i;
    }
    setRepeat(*u == Day     ? Freq::Daily
              : *u == Week  ? Freq::Weekly
              : *u == Month ? Freq::Monthly
                            : Freq::Yearly,
              i, k + 1);
    interval_ = n;
    return k + 1 - i;
}

// «по будням», «по рабочим дням», «по выходным», «в будни», «в выходные»,
// «по понедельникам и средам», «по пн, ср и пт».
int Reader::byWeekdays(int i) {
    const QString& t = w(i + 1);
    const auto days = [&](int first, int last, int to) {
        setRepeat(Freq::Weekly, i, to);
        for (int d = first; d <= last; ++d) weekdays_[static_cast<std::size_t>(d)] = true;
        return to - i;
    };
    if (t == u"будням" || t == u"будни") return days(1, 5, i + 2);
    if (t == u"рабочим" && w(i + 2) == u"дням") return days(1, 5, i + 3);
    if (t == u"выходным" || t == u"выходные") return days(6, 7, i + 2);
    if (w(i) != u"по") return 0;
    int wd = weekdayAt(i + 1);
    if (!wd) return 0;
    int j = i + 2;
    std::vector<int> list{wd};
    for (;;) {
        if (w(j) == u"и" && weekdayAt(j + 1)) {
            list.push_back(weekdayAt(j + 1));
            j += 2;
        } else if (weekdayAt(j)) {
            list.push_back(weekdayAt(j));
            ++j;
        } else {
            break;
        }
    }
    if (freq_ == Freq::Weekly && !monthDaySaid_.given() && repeatSaid_.given() &&
        std::none_of(weekdays_.begin(), weekdays_.end(), [](bool b) { return b; })) {
        // «каждые 2 недели по понедельникам»
        repeatSaid_.text =
            repeatSaid_.text.chopped(1) % QLatin1Char(' ') % wordsOf(i, j) % QStringLiteral("»");
    } else {
        setRepeat(Freq::Weekly, i, j);
    }
    for (int d : list) weekdays_[static_cast<std::size_t>(d)] = true;
    return j - i;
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

// One clause at token i; the tokens it takes, 0 when none begins there.
int Reader::clause(int i) {
    const QString& t = w(i);
    if (t == u"через") return relative(i);
    if (t.startsWith(u"кажд")) return every(i);
    if (t == u"ежедневно") return setRepeat(Freq::Daily, i, i + 1), 1;
    if (t == u"еженедельно") return setRepeat(Freq::Weekly, i, i + 1), 1;
    if (t == u"ежемесячно") {
        if (freq_ == Freq::Monthly && !repeatSaid_.text.startsWith(QStringLiteral("«кажд")) &&
            monthDaySaid_.given()) {
            repeatSaid_.text = quoted(i, i + 1);
            return 1;
        }
        return setRepeat(Freq::Monthly, i, i + 1), 1;
    }
    if (t == u"ежегодно") return setRepeat(Freq::Yearly, i, i + 1), 1;
    if (t == u"ежечасно") {
        claim(everySaid_, QStringLiteral("интервал"), i, i + 1);
        every_ = 60;
        return 1;
    }
    if (t == u"по") {
        if (const int n = byWeekdays(i)) return n;
    }
    if (t == u"раз" && w(i + 1) == u"в") return onceEvery(i);
    if (t == u"в" || t == u"во" || t == u"на" || t == u"к") {
        if (t != u"к") {
            if (const int n = atTime(i + 1, i)) return n + 1;
            if (w(i + 1) == u"будни" || w(i + 1) == u"выходные") return byWeekdays(i);
        }
        return dayClause(i, i, i + 1);
    }
    if (t == u"с" || t == u"со" || (t == u"начиная" && (w(i + 1) == u"с" || w(i + 1) == u"со"))) {
        const int k = t == u"начиная" ? i + 2 : i + 1;
        DaySaid said;
        bool last = false;
        if (const int n = dayWords(k, said, last); n && !last) {
            checkDate(said, i, k + n);
            claim(startSaid_, QStringLiteral("начало"), i, k + n);
            start_ = said;
            return k + n - i;
        }
        if (const int n = atTime(k, i)) return k + n - i;
        return 0;
    }
    if (t == u"до" || t == u"по") {
        DaySaid said;
        bool last = false;
        if (const int n = dayWords(i + 1, said, last); n && !last) {
            checkDate(said, i, i + 1 + n);
            claim(untilSaid_, QStringLiteral("конец повторов"), i, i + 1 + n);
            until_ = said;
            return n + 1;
        }
        // «до 18:00»: the minutes of a day repeat to its end.
        if (w(i + 1).contains(u':') || (number(i + 1, 23) && !w(i + 1).contains(u'.')))
            refuse(quoted(i, i + 2) %
                   QStringLiteral(" — повторы в течение дня идут до конца дня, время конца "
                                  "задать нельзя"));
        return 0;
    }
    // «10 раз», «1 числа», a date, a bare time, a day.
    if (const auto n = number(i, 59)) {
        const QString& after = w(i + n->length);
        const int to = i + n->length + 1;
        if (after == u"раз" || after == u"раза") {
            if (n->value < 1) refuse(quoted(i, to) % QStringLiteral(" — нужно число больше нуля"));
            claim(countSaid_, QStringLiteral("число повторов"), i, to);
            count_ = n->value;
            return to - i;
        }
        if (after == u"числа" || after == u"число") {
            if (n->value < 1 || n->value > 31)
                refuse(quoted(i, to) % QStringLiteral(" — такого числа нет"));
            const int taken = monthDay(n->value, i, to);
            if (w(to) == u"каждого" && w(to + 1) == u"месяца") {
                repeatSaid_.text = quoted(i, to + 2);
                return taken + 2;
            }
            return taken;
        }
    }
    if (t.contains(u':')) return atTime(i, i);
    return dayClause(i, i, i);
}

QString Reader::message() const {
    // The runs of words no clause took, as typed, joined by one blank; the
    // punctuation that only parted them from a clause goes.
    static const QString separators = QStringLiteral(",;:—–-");
    QStringList runs;
    int i = 0;
    while (i < end_) {
        if (tokens_[static_cast<std::size_t>(i)].used) {
            ++i;
            continue;
        }
        int j = i;
        while (j < end_ && !tokens_[static_cast<std::size_t>(j)].used) ++j;
        QString run = wordsOf(i, j);
        if (i > 0)
            while (!run.isEmpty() && (separators.contains(run.front()) || run.front().isSpace()))
                run.remove(0, 1);
        if (j < end_ || !program_.isEmpty())
            while (!run.isEmpty() && (separators.contains(run.back()) || run.back().isSpace()))
                run.chop(1);
        if (!run.isEmpty()) runs.push_back(run);
        i = j;
    }
    // A message that is all one quoted part: its words without the quotes.
    const bool allQuoted = std::all_of(tokens_.begin(), tokens_.begin() + end_,
                                       [](const Token& t) { return t.used || t.quoted; });
    if (runs.size() == 1 && allQuoted && runs[0].size() >= 2) {
        const std::optional<QChar> close = closingQuote(runs[0].front());
        if (close && runs[0].back() == *close) return runs[0].mid(1, runs[0].size() - 2).trimmed();
    }
    return runs.join(QLatin1Char(' '));
}

// Whether the repeat gives this day.
bool Reader::matches(DateTime day) const {
    const int wd = day.weekdayFromMonday();
    switch (freq_) {
        case Freq::Weekly:
            return weekdays_[static_cast<std::size_t>(wd)];
        case Freq::Monthly:
            if (nth_ != 0) {
                if (!weekdays_[static_cast<std::size_t>(wd)]) return false;
                if (nth_ > 0) return (day.day() - 1) / 7 + 1 == nth_;
                return day.day() + 7 > daysInMonth(day.year(), day.month());
            }
            if (monthDay_ == -1) return day.day() == daysInMonth(day.year(), day.month());
            return day.day() == monthDay_;
        case Freq::Yearly:
            return day.month() == day_.month && day.day() == day_.day;
        default:
            return true;
    }
}

QString Reader::ruleText() const {
    static const char* const freqs[] = {"", "DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
    QStringList parts{QStringLiteral("FREQ=") + QLatin1String(freqs[static_cast<int>(freq_)])};
    if (interval_ > 1) parts << QStringLiteral("INTERVAL=%1").arg(interval_);
    QStringList days;
    for (int d = 1; d <= 7; ++d)
        if (weekdays_[static_cast<std::size_t>(d)])
            days << (nth_ != 0 ? QString::number(nth_) : QString()) + ruleWeekdayCode(d).toString();
    if (!days.isEmpty()) parts << QStringLiteral("BYDAY=") + days.join(QLatin1Char(','));
    if (freq_ == Freq::Monthly && nth_ == 0)
        parts << QStringLiteral("BYMONTHDAY=%1").arg(monthDay_);
    if (freq_ == Freq::Yearly)
        parts << QStringLiteral("BYMONTH=%1").arg(day_.month)
              << QStringLiteral("BYMONTHDAY=%1").arg(day_.day);
    if (untilSaid_.given())
        parts << QStringLiteral("UNTIL=%1%2%3T235959")
                     .arg(untilDay_.year(), 4, 10, QLatin1Char('0'))
                     .arg(untilDay_.month(), 2, 10, QLatin1Char('0'))
                     .arg(untilDay_.day(), 2, 10, QLatin1Char('0'));
    if (count_ > 0) parts << QStringLiteral("COUNT=%1").arg(count_);
    return parts.join(QLatin1Char(';'));
}

// «Каждый понедельник», «Каждую среду», «Каждое воскресенье».
QString everyWeekday(int weekday) {
    static const char16_t* const every[] = {u"Каждый ", u"Каждую ", u"Каждое "};
    const WeekdayWords& w = weekdayWords(weekday);
    return QString::fromUtf16(every[static_cast<std::size_t>(w.gender)]) % w.accusative;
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

// A clock that stands at the moment read at, for the task's own readers.
class StandingClock final : public Clock {
  public:
    explicit StandingClock(DateTime at) : ms_(at.seconds() * 1000) {}
    std::int64_t nowMsecs() const override { return ms_; }

  private:
    std::int64_t ms_;
};

QString dateTimeText(DateTime t) {
    return momentText(t);
}

// Reads what the clauses took into a task, deciding one thing at a time:
// whether enough was said, then the relative time, the time of day, the day
// said, the first day (once, every few minutes, by a repeat), whether it
// ever fires, and the words that say what it understood.
QuickReading Reader::resolve() {
    checkWhatWasSaid();
    timeOfDay_ = time_;
    timeGiven_ = timeSaid_.given();
    placed_.reset();
    if (relativeSaid_.given()) placeRelative();
    settleTime();
    if (daySaid_.given() && !placed_) placeDaySaid();
    if (once())
        placeOnce();
    else if (freq_ == Freq::None)
        placeEveryFewMinutes();
    if (freq_ != Freq::None) placeRepeat();
    checkItFires();
    return understood();
}

// Enough said for a task, and nothing said that contradicts itself.
void Reader::checkWhatWasSaid() {
    const bool saidWhen = daySaid_.given() || timeSaid_.given() || relativeSaid_.given() ||
                          repeatSaid_.given() || everySaid_.given() || startSaid_.given() ||
                          monthDaySaid_.given();
    if (!saidWhen) {
        if (end_ == 0) refuse(QStringLiteral("не сказано, когда запустить"));
        refuse(QStringLiteral("не понято, когда: ") % quoted(0, end_));
    }
    made_ = QuickTask{};
    made_.message = message();
    made_.program = program_;
    if (made_.message.isEmpty() && made_.program.isEmpty())
        refuse(QStringLiteral("нет сообщения: что напомнить?"));
    if ((untilSaid_.given() || countSaid_.given()) && freq_ == Freq::None && every_ == 0)
        refuse((untilSaid_.given() ? untilSaid_.text : countSaid_.text) %
               QStringLiteral(" — но не сказано, как повторять"));
    if (countSaid_.given() && freq_ == Freq::None)
        refuse(countSaid_.text % QStringLiteral(" — считаются дни повторения, а не минуты"));
    // «со среды в 10»: a start says from when something repeats.
    if (startSaid_.given() && freq_ == Freq::None && every_ == 0)
        refuse(startSaid_.text % QStringLiteral(" — но не сказано, как повторять"));
    // «каждый вечер в 9»: the hour is in that part of the day.
    if (dayPart_ != DayPart::None && timeSaid_.given()) {
        if (timePart_ != DayPart::None && timePart_ != dayPart_)
            refuse(QStringLiteral("не сочетаются ") % dayPartSaid_.text % QStringLiteral(" и ") %
                   timeSaid_.text);
        const std::optional<int> h = hourInPart(time_ / 60, dayPart_);
        if (!h)
            refuse(dayPartSaid_.text % QStringLiteral(" и ") % timeSaid_.text %
                   QStringLiteral(" — неясно, какое это время суток"));
        if (timePart_ == DayPart::None) time_ = *h * 60 + time_ % 60;
    }
}

// «через …»: the moment from now, in real minutes.
void Reader::placeRelative() {
    if (relMinutes_ > 0 && timeGiven_)
        refuse(QStringLiteral("не сочетаются ") % relativeSaid_.text % QStringLiteral(" и ") %
               timeSaid_.text);
    if (daySaid_.given())
        refuse(QStringLiteral("не сочетаются ") % relativeSaid_.text % QStringLiteral(" и ") %
               daySaid_.text);
    DateTime base = now_.minuteStart();
    if (relMonths_ > 0) {
        const int months = base.month() - 1 + relMonths_;
        const int y = base.year() + months / 12;
        const int m = months % 12 + 1;
        const int d = std::min(base.day(), daysInMonth(y, m));
        if (d != base.day())
            note(QStringLiteral("в этом месяце нет %1-го числа: %2")
                     .arg(base.day())
                     .arg(shortDateText(DateTime::fromDate(y, m, d))));
        base = DateTime::fromSeconds(DateTime::fromDate(y, m, d).seconds() +
                                     base.timePart().seconds());
    }
    base = addDays(base, relDays_);
    if (relMinutes_ > 0) {
        const DateTime wall = gaps_.wallAfter(base, relMinutes_ * 60);
        const std::int64_t drift = wall.seconds() - (base.seconds() + relMinutes_ * 60);
        if (drift != 0)
            note((drift > 0 ? QStringLiteral("часы в пути переводятся вперёд: по часам это ")
                            : QStringLiteral("часы в пути переводятся назад: по часам это ")) %
                 dateTimeText(wall));
        base = wall;
        timeOfDay_ = minuteOfDay(base);
        timeGiven_ = true;
    } else if (!timeGiven_) {
        timeOfDay_ = nowMinute();
        timeGiven_ = true;
    }
    placed_ = base.datePart();
}

// The time of day: said, or now for what repeats within the day.
void Reader::settleTime() {
    // «в пятницу каждую неделю»: the weekday belongs to the repeat.
    if (freq_ == Freq::Weekly && daySaid_.given() && day_.kind == DaySaid::Weekday &&
        std::none_of(weekdays_.begin(), weekdays_.end(), [](bool b) { return b; })) {
        weekdays_[static_cast<std::size_t>(day_.weekday)] = true;
        daySaid_ = Said{};
    }
    if (!timeGiven_) {
        if (every_ > 0 &&
            (!daySaid_.given() || (day_.kind == DaySaid::Offset && day_.offset == 0)) &&
            !startSaid_.given()) {
            timeOfDay_ = nowMinute();
        } else {
            refuse(QStringLiteral("не сказано время: например, «в 9:00»"));
        }
    }
    made_.time = hhmm(timeOfDay_);
    made_.every = static_cast<std::int16_t>(every_);
}

// The day said («завтра», «в пятницу», «25 декабря»), placed on the calendar.
void Reader::placeDaySaid() {
    switch (day_.kind) {
        case DaySaid::Offset:
            placed_ = addDays(today(), day_.offset);
            if (day_.today && once() && !later(*placed_))
                refuse(QStringLiteral("сегодня в ") % made_.time %
                       QStringLiteral(" — это время уже прошло"));
            break;
        case DaySaid::Weekday: {
            DateTime d = addDays(today(), floorMod(day_.weekday - today().weekdayFromMonday(), 7));
            if (d == today()) {
                if (once() && !later(d)) {
                    d = addDays(d, 7);
                    note(QStringLiteral("сегодня ") %
                         weekdayWords(day_.weekday).nominative.toString() %
                         QStringLiteral(", но ") % made_.time %
                         QStringLiteral(" уже прошло: через неделю, ") % shortDateText(d));
                } else {
                    note(daySaid_.text % QStringLiteral(" — это сегодня, ") % shortDateText(d));
                }
            }
            placed_ = d;
            break;
        }
        default: {
            if (freq_ == Freq::Yearly) break;  // the rule's day, placed below
            if (day_.year != 0) {
                const DateTime d = DateTime::fromDate(day_.year, day_.month, day_.day);
                if (once() && !(d > today() || (d == today() && timeOfDay_ > nowMinute())))
                    refuse(dateTimeText(atMinute(d, timeOfDay_)) % QStringLiteral(" уже прошло"));
                if (day_.nextWeek)
                    note(daySaid_.text % QStringLiteral(" — на следующей неделе, ") %
                         shortDateText(d));
                placed_ = d;
                break;
            }
            for (int y = today().year(); y <= today().year() + 8 && y <= LastYear; ++y) {
                if (!validDate(y, day_.month, day_.day)) continue;
                const DateTime d = DateTime::fromDate(y, day_.month, day_.day);
                if (d < today() || (d == today() && once() && !later(d))) continue;
                // The day said has just passed: not the one in a week's time.
                if (d.days() - today().days() > 300)
                    note(daySaid_.text % QStringLiteral(" в этом году уже прошло: ") %
                         shortDateText(d));
                placed_ = d;
                break;
            }
            if (!placed_) refuse(daySaid_.text % QStringLiteral(" — такой даты нет"));
        }
    }
}

// A once-only task: its day.
void Reader::placeOnce() {
    DateTime d;
    if (placed_) {
        d = *placed_;
    } else if (timeOfDay_ > nowMinute()) {
        d = today();
    } else {
        d = addDays(today(), 1);
        if (!midnight_)
            note(timeSaid_.text % QStringLiteral(": ") % made_.time %
                 QStringLiteral(" сегодня уже прошло — завтра, ") % shortDateText(d));
    }
    if (midnight_)
        note(QStringLiteral("полночь — начало суток ") % shortDateText(d) %
             QStringLiteral(", 00:00"));
    made_.type = TypeOnDate;
    made_.date = shortDateText(d);
    first_ = d;
}

// Every so many minutes, no other repeat: on the day said until its end,
// else from today (or the start said) on, around the clock.
void Reader::placeEveryFewMinutes() {
    if (startSaid_.given()) {
        if (placed_)
            refuse(QStringLiteral("не сочетаются ") % startSaid_.text % QStringLiteral(" и ") %
                   daySaid_.text);
        first_ = placeDay(start_);
        made_.type = TypeFromDate;
    } else if (placed_) {
        first_ = *placed_;
        made_.type = TypeOnDate;
    } else {
        first_ = today();
        made_.type = TypeFromDate;
    }
    made_.date = shortDateText(first_);
    if (untilSaid_.given()) {
        freq_ = Freq::Daily;
    }
}

// A repeat: its first day, the end, and the type that says it exactly.
void Reader::placeRepeat() {
    DateTime from = today();
    if (startSaid_.given()) from = placeDay(start_);
    if (placed_) {
        if (startSaid_.given())
            refuse(QStringLiteral("не сочетаются ") % startSaid_.text % QStringLiteral(" и ") %
                   daySaid_.text);
        from = *placed_;
        if (freq_ == Freq::Monthly && nth_ == 0 && monthDay_ == 0 && day_.kind == DaySaid::Date)
            monthDay_ = day_.day;
    }
    if (freq_ == Freq::Yearly && !(daySaid_.given() && day_.kind == DaySaid::Date)) {
        day_.kind = DaySaid::Date;
        day_.month = from.month();
        day_.day = from.day();
    }
    if (freq_ == Freq::Yearly && day_.year != 0) {
        from = std::max(from, DateTime::fromDate(day_.year, day_.month, day_.day));
    }
    if (freq_ == Freq::Weekly &&
        std::none_of(weekdays_.begin(), weekdays_.end(), [](bool b) { return b; }))
        weekdays_[static_cast<std::size_t>(from.weekdayFromMonday())] = true;
    if (freq_ == Freq::Monthly && nth_ == 0 && monthDay_ == 0) monthDay_ = from.day();
    const bool periodic = every_ > 0;
    std::optional<DateTime> first;
    for (int n = 0; n < 366 * 9; ++n) {
        const DateTime d = addDays(from, n);
        if (d.year() > LastYear) break;
        if (!matches(d)) continue;
        if (d == today() && !periodic && timeOfDay_ <= nowMinute()) continue;
        first = d;
        break;
    }
    if (!first) refuse(repeatSaid_.text % QStringLiteral(" — ни одного такого дня"));
    first_ = *first;
    if (freq_ == Freq::Monthly && nth_ == 0 && monthDay_ > 28)
        note(QStringLiteral("в месяцах, где нет %1-го числа, не срабатывает").arg(monthDay_));
    if (freq_ == Freq::Yearly && day_.month == 2 && day_.day == 29)
        note(QStringLiteral("29 февраля бывает только в високосные годы"));
    if (midnight_) note(QStringLiteral("полночь — начало суток, 00:00"));
    if (untilSaid_.given()) {
        untilDay_ = placeDay(until_);
        if (until_.kind == DaySaid::Date && until_.year == 0)
            while (untilDay_ < first_)
                untilDay_ = DateTime::fromDate(
                    untilDay_.year() + 1, untilDay_.month(),
                    std::min(until_.day, daysInMonth(untilDay_.year() + 1, untilDay_.month())));
        if (untilDay_ < first_)
            refuse(untilSaid_.text % QStringLiteral(" — раньше первого раза, ") %
                   shortDateText(first_));
    }
    const bool plain = interval_ == 1 && !untilSaid_.given() && !countSaid_.given();
    const int weekdayCount = static_cast<int>(std::count(weekdays_.begin(), weekdays_.end(), true));
    made_.date = shortDateText(first_);
    if (freq_ == Freq::Daily && plain && !startSaid_.given() && !placed_) {
        made_.type = TypeDaily;
        made_.date.clear();
    } else if (freq_ == Freq::Daily && plain) {
        made_.type = TypeFromDate;
    } else if (freq_ == Freq::Weekly && plain && weekdayCount == 1 && !startSaid_.given() &&
               !placed_) {
        made_.type = TypeOnWeekday;
        made_.weekday = static_cast<std::int16_t>(first_.weekdayFromMonday());
        made_.date.clear();
    } else {
        made_.type = TypeFromDate;
        made_.rule = ruleText();
    }
}

// A first time the clock jumps over is noted; a task that would never fire
// is refused as any new task would be.
void Reader::checkItFires() {
    // A time the clock jumps over on the first day.
    const DateTime firstMoment = atMinute(first_, timeOfDay_);
    if (const auto gap = gaps_.gapAt(firstMoment); gap && made_.type == TypeOnDate) {
        const DateTime after = DateTime::fromMinuteNumber(minuteFromSecond(gap->end.seconds()));
        note(dateTimeText(firstMoment) %
             QStringLiteral(" на часах не бывает: их переводят вперёд, напоминание придёт в ") %
             hhmm(minuteOfDay(after)));
    }

    // Refused as any new task that would never fire.
    if (made_.rule.isEmpty()) {
        StandingClock clock(now_);
        clsTask t(clock);
        writeQuickTask(made_, t);
        if (!nextRun(t, firstMinuteOfNewStart(now_), gaps_))
            refuse(QStringLiteral("задача больше не запустится: её время уже прошло"));
    }
}

// What it understood, with the notes.
QuickReading Reader::understood() {
    const DateTime firstMoment = atMinute(first_, timeOfDay_);
    const QString every = QStringLiteral("каждые %1 мин.").arg(made_.every);
    const QString untilEnd = QStringLiteral(" до конца дня");
    QString when;
    if (!made_.rule.isEmpty()) {
        when = ruleWords(made_.rule, firstMoment) % QStringLiteral(", ") %
               (made_.every > 0 ? QString(every % QStringLiteral(" с ") % made_.time % untilEnd)
                                : made_.time) %
               QStringLiteral(", с ") % made_.date;
    } else {
        const QString n = QString::number(made_.every);
        const bool periodic = made_.every > 0;
        switch (made_.type) {
            case TypeOnDate:
                when = periodic
                           ? QString(QStringLiteral("Каждые ") % n % QStringLiteral(" мин., ") %
                                     made_.date % QStringLiteral(" с ") % made_.time % untilEnd)
                           : QString(QStringLiteral("Один раз, ") % made_.date % QLatin1Char(' ') %
                                     made_.time);
                break;
            case TypeOnWeekday:
                when =
                    periodic
                        ? QString(QStringLiteral("Каждые ") % n % QStringLiteral(" мин. по ") %
                                  weekdayWords(made_.weekday).dativePlural.toString() %
                                  QStringLiteral(" с ") % made_.time % untilEnd)
                        : QString(everyWeekday(made_.weekday) % QStringLiteral(", ") % made_.time);
                break;
            case TypeDaily:
                when = periodic
                           ? QString(QStringLiteral("Каждые ") % n %
                                     QStringLiteral(" мин., ежедневно с ") % made_.time % untilEnd)
                           : QString(QStringLiteral("Ежедневно, ") % made_.time);
                break;
            default:
                when = periodic
                           ? QString(QStringLiteral("Каждые ") % n % QStringLiteral(" мин. с ") %
                                     made_.date % QLatin1Char(' ') % made_.time)
                           : QString(QStringLiteral("Ежедневно, ") % made_.time %
                                     QStringLiteral(", с ") % made_.date);
                break;
        }
    }
    QString what = made_.message;
    if (!made_.program.isEmpty())
        what += (what.isEmpty() ? QString() : QStringLiteral("; ")) %
                QStringLiteral("запустить: ") % made_.program;
    notes_.removeAll(QString());
    QuickReading reading;
    reading.understood = when % QStringLiteral(": ") % what;
    reading.note = notes_.join(QStringLiteral("; "));
    reading.task = std::move(made_);
    return reading;
}

QuickReading Reader::read() {
    if (phrase_.trimmed().isEmpty()) return {std::nullopt, {}, {}, QStringLiteral("пустая фраза")};
    end_ = static_cast<int>(tokens_.size());
    markQuoted(phrase_, tokens_);
    // «запустить»: the rest of the phrase is the program's command line.
    for (int i = 0; i < end_; ++i) {
        if (tokens_[static_cast<std::size_t>(i)].w != u"запустить" ||
            tokens_[static_cast<std::size_t>(i)].quoted)
            continue;
        program_ = phrase_.sliced(tokens_[static_cast<std::size_t>(i)].end).trimmed().toString();
        if (program_.isEmpty())
            return {std::nullopt, {}, {}, QStringLiteral("после «запустить» нет командной строки")};
        // Refused here as the program start would refuse it when the task fires.
        if (const auto refusal = shellSyntaxRefusal(program_))
            return {std::nullopt, {}, {}, QStringLiteral("запустить: ") + refusal->description()};
        end_ = i;
        break;
    }
    try {
        for (int i = 0; i < end_;) {
            if (tokens_[static_cast<std::size_t>(i)].quoted) {
                ++i;
            } else if (const int n = clause(i)) {
                use(i, i + n);
                i += n;
            } else {
                ++i;
            }
        }
        return resolve();
    } catch (const Refused& r) {
        return {std::nullopt, {}, {}, r.reason};
    }
}

}  // namespace

void writeQuickTask(const QuickTask& q, clsTask& t) {
    t.TYPE_(q.type);
    t.DATE_(q.date);
    t.TIME_(q.time);
    t.CYCL_(q.every > 0 ? CyclePeriodic : CycleOnce);
    t.FREQ_(q.every);
    t.WDAY_(q.weekday);
    t.TEXT_(programLineBreaks(plainLineBreaks(q.message)));
    t.RUNA_(q.program);
    t.RULE_(q.rule);
}

QuickReading readQuickPhrase(QStringView phrase, DateTime now, const ClockGaps& gaps) {
    return Reader(phrase, now, gaps).read();
}

QuickReading readQuickPhrase(QStringView phrase, DateTime now) {
    static const SystemClockGaps gaps;
    return readQuickPhrase(phrase, now, gaps);
}

}  // namespace velmora
