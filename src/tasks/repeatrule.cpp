// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/repeatrule.h"

#include "tasks/libicalhelpers.h"

#include <QHash>
#include <QList>

#include <libical/ical.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <unordered_map>
#include <utility>

namespace velmora {

namespace {

// libical's lists end with this value unless they are full.
constexpr short ListEnd = ICAL_RECURRENCE_ARRAY_MAX;

// Stops at the end value or at N, whichever comes first, because a full list carries no end value
// and reading on would leave the array.
template <std::size_t N>
std::vector<int> listOf(const short (&list)[N]) {
    std::vector<int> v;
    for (std::size_t i = 0; i < N && list[i] != ListEnd; ++i) v.push_back(list[i]);
    return v;
}

// The inverse of listOf: the end value is written only when there is room for it. Values beyond
// the N places are dropped.
template <std::size_t N>
void fill(short (&list)[N], const std::vector<int>& values) {
    std::size_t i = 0;
    for (; i < values.size() && i < N; ++i) list[i] = static_cast<short>(values[i]);
    if (i < N) list[i] = ListEnd;
}

// libical works with years 1 to 9999; our dates may lie outside.
bool icalYear(DateTime t) {
    const int y = t.year();
    return y >= 1 && y <= 9998;
}

// The cap at 9998 keeps the result inside icalYear's range. The day is held to 28 so that it
// exists in every month of every year: 29 February 2024 plus 30 years gives 28 February 2054.
DateTime addYears(DateTime t, int years) {
    const int y = std::min(t.year() + years, 9998);
    const int d = std::min(t.day(), 28);
    return DateTime::fromParts(y, t.month(), d, t.hour(), t.minute(), t.second());
}

// An iterator of libical's, freed with the object.
class Iterator {
  public:
    Iterator(const icalrecurrencetype& rule, DateTime start)
        : it_(icalrecur_iterator_new(rule, floatingMoment(start))) {}
    ~Iterator() {
        if (it_) icalrecur_iterator_free(it_);
    }
    Iterator(const Iterator&) = delete;
    Iterator& operator=(const Iterator&) = delete;

    bool valid() const { return it_ != nullptr; }
    bool setStart(DateTime from) { return icalrecur_iterator_set_start(it_, floatingMoment(from)); }
    std::optional<DateTime> next() {
        const icaltimetype t = icalrecur_iterator_next(it_);
        if (icaltime_is_null_time(t)) return std::nullopt;
        return wallTimeOf(t);
    }

  private:
    icalrecur_iterator* it_;
};

// Must be called before another libical call can change icalerrno. Where a rule is refused but no
// error was set, as for an UNTIL year out of range, it falls back to the words for malformed data.
QString libicalWords() {
    const icalerrorenum e = icalerrno;
    return QString::fromUtf8(icalerror_strerror(e == ICAL_NO_ERROR ? ICAL_MALFORMEDDATA_ERROR : e));
}

}  // namespace

std::optional<std::vector<DateTime>> parseExceptionDates(QStringView text) {
    std::vector<DateTime> dates;
    // An empty text is a valid list without dates, which differs from the nullopt of an unreadable
    // one. An empty item inside a list, as after a trailing comma, fails the length check below.
    if (text.trimmed().isEmpty()) return dates;
    for (QStringView item : text.split(u',')) {
        item = item.trimmed();
        if (item.size() != 8) return std::nullopt;
        // Cuts the eight digits into year, month and day: "20270308" gives 2027, 3 and 8. Only
        // ASCII digits pass, so digits of other scripts are refused.
        int parts[3] = {0, 0, 0};
        const int widths[3] = {4, 2, 2};
        qsizetype at = 0;
        for (int p = 0; p < 3; ++p) {
            for (int i = 0; i < widths[p]; ++i, ++at) {
                const char16_t c = item[at].unicode();
                if (c < u'0' || c > u'9') return std::nullopt;
                parts[p] = parts[p] * 10 + (c - u'0');
            }
        }
        // Whether the day exists is left to parseDateText, which gets the parts as "2027-3-8". The
        // year is padded to four digits.
        const std::optional<DateTime> d = parseDateText(QStringLiteral("%1-%2-%3")
                                                            .arg(parts[0], 4, 10, QLatin1Char('0'))
                                                            .arg(parts[1])
                                                            .arg(parts[2]));
        if (!d || parts[0] < 1) return std::nullopt;
        dates.push_back(*d);
    }
    // Sorting comes first because unique drops only equal neighbours. Impl::excepted also depends
    // on this order for its binary search.
    std::sort(dates.begin(), dates.end());
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
    return dates;
}

QString exceptionDatesText(std::vector<DateTime> dates) {
    // Times are cut off before the sort, so two moments of one day, say 09:00 and 17:00 on 8 March
    // 2027, leave a single "20270308".
    for (DateTime& d : dates) d = d.datePart();
    std::sort(dates.begin(), dates.end());
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
    QString text;
    for (const DateTime d : dates) {
        if (!text.isEmpty()) text += QLatin1Char(',');
        text += QStringLiteral("%1%2%3")
                    .arg(d.year(), 4, 10, QLatin1Char('0'))
                    .arg(d.month(), 2, 10, QLatin1Char('0'))
                    .arg(d.day(), 2, 10, QLatin1Char('0'));
    }
    return text;
}

// What libical's searches found for one first occurrence of a rule: the few
// latest answers, each the stretch of asks it holds for. An answer "the first
// occurrence at or after F is A" holds for every ask from F to A; "none"
// holds for every later ask when the rule ends (COUNT, UNTIL, only DTSTART),
// else for a day of asks (the horizon moves with the ask).
struct RepeatRule::Kept {
    struct Answer {
        std::int64_t from = 0;  // seconds, as DateTime
        std::int64_t upTo = -1;
        std::optional<DateTime> found;
    };
    // A check, a warning ahead and the next runs ask around different moments:
    // room for each, the oldest answer giving way.
    static constexpr std::size_t Room = 4;
    std::array<Answer, Room> answers;
    std::size_t next = 0;

    const Answer* find(std::int64_t s) const {
        for (const Answer& a : answers)
            if (a.from <= s && s <= a.upTo) return &a;
        return nullptr;
    }
    void keep(const Answer& a) {
        answers[next] = a;
        next = (next + 1) % Room;
    }
};

namespace {

std::int64_t searchCount = 0;

}  // namespace

struct RepeatRule::Impl {
    QString text;
    QString exceptionText;
    QString error;
    std::vector<DateTime> exceptions;
    RuleParts parts;
    icalrecurrencetype rule{};
    // The end of the rule as a local moment (UNTIL), if it has one.
    std::optional<DateTime> until;
    // The rule names only days no month has (the 31st of April): after
    // DTSTART nothing. libical would search the calendar for long to find
    // that out (half a second a question).
    bool onlyStart = false;

    // The answers kept for each first occurrence (seconds since day zero).
    mutable std::unordered_map<std::int64_t, Kept> kept;
    // A search that found none holds for ever: the rule ends.
    bool ends() const { return onlyStart || rule.count > 0 || until.has_value(); }

    // Compares the date part alone, so an exception date removes the occurrence of that day at
    // whatever time the task has.
    bool excepted(DateTime t) const {
        return std::binary_search(exceptions.begin(), exceptions.end(), t.datePart());
    }
    std::optional<DateTime> first(DateTime start, DateTime from) const;
    std::optional<DateTime> firstCounted(DateTime start, DateTime from, DateTime horizon) const;
    std::optional<DateTime> firstUncounted(DateTime from, DateTime start, DateTime horizon) const;
};

// Reads text into impl; the reason when it cannot be read.
QString RepeatRule::readRule(Impl& impl, QStringView source) {
    QStringView text = source.trimmed();
    if (text.startsWith(u"RRULE:", Qt::CaseInsensitive)) text = text.mid(6);
    if (text.isEmpty()) return QStringLiteral("пустое правило");
    if (text.size() > RepeatRule::MaxTextLength)
        return QStringLiteral("правило длиннее %1 знаков").arg(RepeatRule::MaxTextLength);
    for (const QChar c : text) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7e)
            return QStringLiteral("в правиле есть знак, которого не может быть в нём: U+%1")
                .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0'));
    }
    // libical reads COUNT into an int without a bound: 99999999999 would
    // become another count.
    for (const QStringView part : text.split(u';')) {
        if (!part.startsWith(u"COUNT=", Qt::CaseInsensitive)) continue;
        bool ok = false;
        const qlonglong count = part.mid(6).toLongLong(&ok);
        if (!ok || count > std::numeric_limits<int>::max())
            return QStringLiteral(
                       "в правиле %1: столько повторов правило не вместит "
                       "(COUNT не больше %2)")
                .arg(part.toString())
                .arg(std::numeric_limits<int>::max());
    }
    prepareLibical();
    icalerrno = ICAL_NO_ERROR;
    const QByteArray bytes = text.toLatin1();
    icalrecurrencetype& r = impl.rule;
    r = icalrecurrencetype_from_string(bytes.constData());
    if (r.freq == ICAL_NO_RECURRENCE || icalerrno != ICAL_NO_ERROR) {
        if (r.rscale) {
            std::free(r.rscale);
            r.rscale = nullptr;
        }
        return libicalWords();
    }
    if (r.rscale) {
        std::free(r.rscale);
        r.rscale = nullptr;
        return QStringLiteral("другой календарь (RSCALE) не поддерживается");
    }
    switch (r.freq) {
        case ICAL_DAILY_RECURRENCE:
            impl.parts.frequency = RuleParts::Frequency::Daily;
            break;
        case ICAL_WEEKLY_RECURRENCE:
            impl.parts.frequency = RuleParts::Frequency::Weekly;
            break;
        case ICAL_MONTHLY_RECURRENCE:
            impl.parts.frequency = RuleParts::Frequency::Monthly;
            break;
        case ICAL_YEARLY_RECURRENCE:
            impl.parts.frequency = RuleParts::Frequency::Yearly;
            break;
        default:
            return QStringLiteral(
                "правило повторяет чаще раза в день: повторение в течение дня задаётся "
                "интервалом задачи, в правиле FREQ может быть DAILY, WEEKLY, MONTHLY или YEARLY");
    }
    if (hasAny(r.by_hour) || hasAny(r.by_minute) || hasAny(r.by_second))
        return QStringLiteral(
            "время дня берётся из задачи: BYHOUR, BYMINUTE и BYSECOND в правиле не нужны");
    RuleParts& p = impl.parts;
    p.interval = r.interval;
    p.count = r.count;
    if (!icaltime_is_null_time(r.until)) {
        if (r.until.year < 1 || r.until.year > 9998) return libicalWords();
        if (r.until.is_date) {
            // A date: the whole day, as "until 30 May" says.
            impl.until = DateTime::fromParts(r.until.year, r.until.month, r.until.day, 23, 59, 59);
            p.until = DateTime::fromDate(r.until.year, r.until.month, r.until.day);
        } else {
            impl.until = wallTimeOf(r.until);
            p.until = impl.until;
        }
    }
    // An ordinal weekday the period cannot hold: libical would search the
    // calendar for a long time before it refused it.
    const int largestPosition = r.freq == ICAL_MONTHLY_RECURRENCE  ? 5
                                : r.freq == ICAL_YEARLY_RECURRENCE ? 53
                                                                   : 0;
    for (std::size_t i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != ListEnd; ++i) {
        if (std::abs(icalrecurrencetype_day_position(r.by_day[i])) > largestPosition)
            return QStringLiteral(
                "в BYDAY номер дня недели (как 2TU или -1FR) может быть от 1 до 5 для "
                "MONTHLY, до 53 для YEARLY, а для DAILY и WEEKLY его нет");
    }
    for (std::size_t i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != ListEnd; ++i) {
        p.byDay.push_back({weekdayFromMonday(icalrecurrencetype_day_day_of_week(r.by_day[i])),
                           icalrecurrencetype_day_position(r.by_day[i])});
    }
    p.byMonthDay = listOf(r.by_month_day);
    p.byMonth = listOf(r.by_month);
    p.bySetPos = listOf(r.by_set_pos);
    p.otherParts =
        hasAny(r.by_year_day) || hasAny(r.by_week_no) || r.week_start != ICAL_MONDAY_WEEKDAY;
    if (!p.byMonth.empty() && !p.byMonthDay.empty()) {
        static constexpr int Longest[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        impl.onlyStart = true;
        for (const int m : p.byMonth)
            for (const int d : p.byMonthDay)
                if (m >= 1 && m <= 12 && std::abs(d) <= Longest[m - 1]) impl.onlyStart = false;
    }
    // libical refuses some rules only when it is asked to expand them; one
    // of days no month has (30 February every year) is well formed, and has
    // its start only.
    if (impl.onlyStart) return QString();
    const Iterator probe(r, DateTime::fromDate(2000, 1, 1));
    if (!probe.valid()) return libicalWords();
    return QString();
}

// Goes through read() so that impl_ is set and the accessors can dereference it without a check.
RepeatRule::RepeatRule() : RepeatRule(read(QStringView())) {}

RepeatRule::RepeatRule(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}

namespace {

// The rules read in this program by their texts (rule, a NUL, the exception
// dates), so that one text is read and searched once however many tasks
// have it. The table holds them too, so that a load after a load, which
// lets go of every task before it reads them again, finds them with their
// answers; those no task holds any more go when the table has doubled.
using ReadRules = QHash<QString, std::shared_ptr<const void>>;
ReadRules& readRules() {
    static ReadRules rules;
    return rules;
}
std::size_t sweepAt = 64;

}  // namespace

RepeatRule RepeatRule::read(QStringView rule, QStringView exceptionDates) {
    QString key;
    key.reserve(rule.size() + 1 + exceptionDates.size());
    key += rule;
    key += QChar(0);
    key += exceptionDates;
    ReadRules& rules = readRules();
    if (const auto found = rules.constFind(key); found != rules.cend())
        return RepeatRule(std::static_pointer_cast<const Impl>(found.value()));
    std::shared_ptr<const Impl> made = readAfresh(rule, exceptionDates);
    if (static_cast<std::size_t>(rules.size()) >= sweepAt) {
        rules.removeIf([](const auto& entry) { return entry.value().use_count() == 1; });
        sweepAt = std::max<std::size_t>(64, static_cast<std::size_t>(rules.size()) * 2);
    }
    rules.insert(key, made);
    return RepeatRule(std::move(made));
}

void RepeatRule::forgetKept() {
    for (const std::shared_ptr<const void>& held : std::as_const(readRules()))
        static_cast<const Impl*>(held.get())->kept.clear();
    readRules().clear();
    sweepAt = 64;
    searchCount = 0;
}

std::shared_ptr<const RepeatRule::Impl> RepeatRule::readAfresh(QStringView rule,
                                                               QStringView exceptionDates) {
    auto impl = std::make_shared<Impl>();
    impl->text = rule.toString();
    impl->exceptionText = exceptionDates.toString();
    impl->error = readRule(*impl, rule);
    if (impl->error.isEmpty()) {
        if (const auto dates = parseExceptionDates(exceptionDates))
            impl->exceptions = *dates;
        else
            impl->error =
                QStringLiteral("даты исключений не читаются: «%1»").arg(exceptionDates.toString());
    }
    if (!impl->error.isEmpty()) impl->parts = RuleParts();
    return impl;
}

bool RepeatRule::ok() const {
    return impl_->error.isEmpty();
}

const QString& RepeatRule::error() const {
    return impl_->error;
}

const QString& RepeatRule::text() const {
    return impl_->text;
}

const QString& RepeatRule::exceptionDatesText() const {
    return impl_->exceptionText;
}

const std::vector<DateTime>& RepeatRule::exceptionDates() const {
    return impl_->exceptions;
}

const RuleParts& RepeatRule::parts() const {
    return impl_->parts;
}

std::optional<DateTime> RepeatRule::firstAtOrAfter(DateTime start, DateTime from) const {
    if (!ok()) return std::nullopt;
    const Impl& impl = *impl_;
    // DTSTART itself needs no search.
    if (from <= start && !impl.excepted(start) && (!impl.until || start <= *impl.until))
        return impl.first(start, from);
    // A rule of many starts (each edit of a task's date adds one) keeps the
    // answers of a bounded number of them.
    if (impl.kept.size() >= 4096) impl.kept.clear();
    Kept& kept = impl.kept[start.seconds()];
    if (const Kept::Answer* a = kept.find(from.seconds())) return a->found;
    ++searchCount;
    Kept::Answer a;
    a.from = from.seconds();
    a.found = impl.first(start, from);
    if (a.found)
        a.upTo = a.found->seconds();
    else if (impl.ends())
        a.upTo = std::numeric_limits<std::int64_t>::max();
    else
        a.upTo = from.seconds() + SecondsPerDay - 1;
    kept.keep(a);
    return a.found;
}

std::int64_t RepeatRule::searches() {
    return searchCount;
}

std::vector<DateTime> RepeatRule::occurrences(DateTime start, DateTime from, int n) const {
    std::vector<DateTime> found;
    for (int i = 0; i < n; ++i) {
        const std::optional<DateTime> t = firstAtOrAfter(start, from);
        if (!t) break;
        found.push_back(*t);
        // Moves one second past the occurrence found, the smallest step in whole seconds, so that
        // the next question cannot return it again.
        from = DateTime::fromSeconds(t->seconds() + 1);
    }
    return found;
}

// Deals with DTSTART and the limits, then hands the search to firstCounted or firstUncounted. Both
// rely on what is settled here: `from` lies after `start`, and `horizon` is not before `from`.
std::optional<DateTime> RepeatRule::Impl::first(DateTime start, DateTime from) const {
    if (!icalYear(start)) return std::nullopt;
    if (from <= start) {
        // DTSTART is always the first occurrence.
        if (!excepted(start) && (!until || start <= *until)) return start;
        // DTSTART is excepted or past UNTIL. The search goes on just after it, since the rule may
        // have later days that are not excepted.
        from = DateTime::fromSeconds(start.seconds() + 1);
    }
    if (onlyStart || !icalYear(from)) return std::nullopt;
    DateTime horizon = addYears(from, HorizonYears);
    // UNTIL is folded into the horizon, so the searches below have a single end to watch.
    if (until) horizon = std::min(horizon, *until);
    if (from > horizon) return std::nullopt;
    return rule.count > 0 ? firstCounted(start, from, horizon)
                          : firstUncounted(from, start, horizon);
}

std::optional<DateTime> RepeatRule::Impl::firstCounted(DateTime start, DateTime from,
                                                       DateTime horizon) const {
    // COUNT counts from DTSTART, so the iteration starts there (set_start
    // refuses a rule with COUNT); the count bounds the work.
    icalrecurrencetype r = rule;
    r.until = floatingMoment(horizon);
    r.count = 0;
    Iterator it(r, start);
    if (!it.valid()) return std::nullopt;
    int counted = 1;  // DTSTART
    while (counted < rule.count) {
        const std::optional<DateTime> t = it.next();
        if (!t || *t > horizon) return std::nullopt;
        if (*t <= start) continue;
        ++counted;
        if (*t >= from && !excepted(*t)) return t;
    }
    return std::nullopt;
}

std::optional<DateTime> RepeatRule::Impl::firstUncounted(DateTime from, DateTime start,
                                                         DateTime horizon) const {
    // libical's search for a rule whose days seldom or never come (the 30th
    // of February every day) runs through the calendar, bounded by UNTIL:
    // it is asked for the next four years, then for the rest of the
    // horizon, so a near occurrence costs little and none a bounded search.
    // (Each question may cost libical up to half a second whatever UNTIL
    // says, for rules it searches month by month: two questions at most.)
    int years = 4;
    for (DateTime windowFrom = from; windowFrom <= horizon;) {
        const DateTime windowEnd = std::min(addYears(windowFrom, years), horizon);
        icalrecurrencetype r = rule;
        r.until = floatingMoment(windowEnd);
        Iterator it(r, start);
        if (!it.valid()) return std::nullopt;
        if (windowFrom > start && !it.setStart(windowFrom)) return std::nullopt;
        for (;;) {
            const std::optional<DateTime> t = it.next();
            if (!t || *t > windowEnd) break;
            if (*t < windowFrom || *t <= start) continue;
            if (!excepted(*t)) return t;
        }
        if (windowEnd >= horizon) break;
        windowFrom = DateTime::fromSeconds(windowEnd.seconds() + 1);
        years = HorizonYears;
    }
    return std::nullopt;
}

QString ruleText(const RuleParts& p) {
    prepareLibical();
    icalrecurrencetype r;
    // Gives every field a default and marks the lists as empty; without it the fields not set
    // below would be undefined.
    icalrecurrencetype_clear(&r);
    switch (p.frequency) {
        case RuleParts::Frequency::Daily:
            r.freq = ICAL_DAILY_RECURRENCE;
            break;
        case RuleParts::Frequency::Weekly:
            r.freq = ICAL_WEEKLY_RECURRENCE;
            break;
        case RuleParts::Frequency::Monthly:
            r.freq = ICAL_MONTHLY_RECURRENCE;
            break;
        case RuleParts::Frequency::Yearly:
            r.freq = ICAL_YEARLY_RECURRENCE;
            break;
    }
    // libical keeps the interval in a short, so larger values are held at 32767 and values below 1
    // become 1.
    r.interval = static_cast<short>(std::clamp(p.interval, 1, 32767));
    r.count = std::max(p.count, 0);
    // The standard allows COUNT or UNTIL but not both; when parts has both, COUNT is written.
    if (p.until && r.count == 0) {
        const DateTime u = *p.until;
        r.until = icaltime_null_time();
        r.until.year = u.year();
        r.until.month = u.month();
        r.until.day = u.day();
        // Midnight stands for a whole day here, matching what readRule puts into parts for an
        // UNTIL without a time.
        if (u == u.datePart()) {
            r.until.is_date = 1;
        } else {
            r.until.hour = u.hour();
            r.until.minute = u.minute();
            r.until.second = u.second();
        }
    }
    std::vector<int> days;
    for (const RuleParts::WeekdayPosition& d : p.byDay) {
        // libical counts Sunday 1 ... Saturday 7, and codes the position by 8.
        const int w = d.weekday == 7 ? 1 : d.weekday + 1;
        // The second Tuesday has w = 3 and gives 2 * 8 + 3 = 19; the last Friday has w = 6 and
        // gives -(8 + 6) = -14. A plain Monday stays 2. The sign is applied to the whole sum, not
        // to the position alone.
        days.push_back(d.position < 0 ? -(-d.position * 8 + w) : d.position * 8 + w);
    }
    fill(r.by_day, days);
    fill(r.by_month_day, p.byMonthDay);
    fill(r.by_month, p.byMonth);
    fill(r.by_set_pos, p.bySetPos);
    // This variant returns a buffer that the caller owns, hence the free below once the text has
    // been copied.
    char* s = icalrecurrencetype_as_string_r(&r);
    if (!s) return QString();
    QString text = QString::fromLatin1(s);
    icalmemory_free_buffer(s);
    return text;
}

}  // namespace velmora
