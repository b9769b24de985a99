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

#include "words/quickphrasereader.h"

namespace velmora::quickphrase_reader {

namespace {

// ---- words ----------------------------------------------------------------

// A word as the reader compares it: lower case, «ё» as «е», without the
// punctuation around it (inner dots and colons stay: 9:30, 25.12; a minus
// before digits stays: -5).
QString normalized(QStringView raw) {
    static const QString outer = QStringLiteral(",;:.!?()[]«»\"'“”„…—–-");
    qsizetype b = 0;
    qsizetype e = raw.size();
    // A minus before a digit stops the trimming, so «-5» keeps its sign; the trimming at the end
    // has no such exception. «„завтра“,» ends as «завтра», and a word of punctuation alone ends
    // empty.
    while (b < e && outer.contains(raw[b]) &&
           !(raw[b] == u'-' && b + 1 < e && raw[b + 1].isDigit()))
        ++b;
    while (e > b && outer.contains(raw[e - 1])) --e;
    QString w = raw.mid(b, e - b).toString().toLower();
    // After the lowering, so that «Ё» is covered too; the words compared against are therefore
    // spelt with «е».
    w.replace(u'ё', u'е');
    return w;
}

// Marks the tokens between a pair of quotes: what is quoted is message,
// whatever words it has. A quote never closed marks nothing.
void markQuoted(QStringView phrase, std::vector<Token>& tokens) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        // Looks at the first character alone, so a quote inside a word or after a bracket opens
        // nothing. Tokens hold at least one character, which makes the access valid.
        const std::optional<QChar> close = closingQuote(phrase[tokens[i].begin]);
        if (!close) continue;
        for (std::size_t j = i; j < tokens.size(); ++j) {
            const QStringView raw = phrase.mid(tokens[j].begin, tokens[j].end - tokens[j].begin);
            // The closing quote, perhaps with punctuation after it.
            qsizetype e = raw.size();
            while (e > 0 && QStringView(u",;:.!?").contains(raw[e - 1])) --e;
            // The word that opens the quote needs more than that one character to close it as
            // well: a lone " would otherwise match itself, since that mark opens and closes alike.
            // In a later word a lone closing quote is enough.
            if (e > (j == i ? 1 : 0) && raw[e - 1] == *close) {
                for (std::size_t k = i; k <= j; ++k) tokens[k].quoted = true;
                // The search goes on after the pair, so its closing quote can't open another one.
                i = j;
                break;
            }
        }
    }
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

}  // namespace

std::vector<Token> tokensOf(QStringView phrase) {
    std::vector<Token> tokens;
    qsizetype i = 0;
    const qsizetype n = phrase.size();
    while (i < n) {
        while (i < n && phrase[i].isSpace()) ++i;
        if (i >= n) break;
        const qsizetype b = i;
        while (i < n && !phrase[i].isSpace()) ++i;
        // begin and end are offsets into the phrase as typed, end excluded; quotes and the command
        // line are found by them, while w is the form for comparing.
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
            // “ closes „ but opens for ”, so this character has both parts; ” itself opens
            // nothing.
            return QChar(u'“') == open ? QChar(u'”') : QChar(u'“');
        default:
            return std::nullopt;
    }
}

// One clause at token i; the tokens it takes, 0 when none begins there.
int Reader::clause(int i) {
    // The order of the tests decides between readings: the first that takes words wins, and some
    // that take none fall through to a later one, as «по» does.
    const QString& t = w(i);
    if (t == u"через") return relative(i);
    if (t.startsWith(u"кажд")) return every(i);
    if (t == u"ежедневно") return setRepeat(Freq::Daily, i, i + 1), 1;
    if (t == u"еженедельно") return setRepeat(Freq::Weekly, i, i + 1), 1;
    if (t == u"ежемесячно") {
        // With a day of the month already said and the repeat already monthly, this word confirms
        // it instead of setting a second repeat; just the words kept for messages change. A repeat
        // said with «кажд…» is not treated this way.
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
        // «по» has two readings: weekdays are tried here, and without them the words go on to the
        // end date further down.
        if (const int n = byWeekdays(i)) return n;
    }
    if (t == u"раз" && w(i + 1) == u"в") return onceEvery(i);
    if (t == u"в" || t == u"во" || t == u"на" || t == u"к") {
        if (t != u"к") {
            // The time is tried before the day and starts at the word after the preposition, hence
            // the one added. «к» skips this and is read as a day.
            if (const int n = atTime(i + 1, i)) return n + 1;
            if (w(i + 1) == u"будни" || w(i + 1) == u"выходные") return byWeekdays(i);
        }
        return dayClause(i, i, i + 1);
    }
    if (t == u"с" || t == u"со" || (t == u"начиная" && (w(i + 1) == u"с" || w(i + 1) == u"со"))) {
        const int k = t == u"начиная" ? i + 2 : i + 1;
        DaySaid said;
        bool last = false;
        // A day is tried before a time, so the number in «с 5 января» isn't taken for an hour. The
        // result counts the words in front too: for «начиная с 5 января» k is i + 2, and two words
        // of date make four.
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
        // The date goes first here as well: «до 18 декабря» must be taken as an end before the
        // test below sees 18 as an hour and refuses.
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
            // «каждого месяца» is taken along with the day; left alone, «каждого» would start a
            // clause of its own as a word in «кажд…».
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
        // The ends of the phrase itself keep their punctuation: the left side is trimmed if
        // something stands before the run, the right side if a clause or the command line follows.
        // «врач, завтра в 9» gives «врач», while a dash that opens the phrase stays.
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
    // «позвонить завтра маме» has two runs and gives «позвонить маме».
    return runs.join(QLatin1Char(' '));
}

// Reads what the clauses took into a task, deciding one thing at a time:
// whether enough was said, then the relative time, the time of day, the day
// said, the first day (once, every few minutes, by a repeat), whether it
// ever fires, and the words that say what it understood.
QuickReading Reader::resolve() {
    // Comes first, because it may move time_ into the part of the day said, and timeOfDay_ is
    // copied from it next.
    checkWhatWasSaid();
    timeOfDay_ = time_;
    timeGiven_ = timeSaid_.given();
    placed_.reset();
    if (relativeSaid_.given()) placeRelative();
    // Before placeDaySaid, which needs the settled time to tell whether today's has passed, and
    // must not see a weekday that settleTime hands to the weekly repeat.
    settleTime();
    if (daySaid_.given() && !placed_) placeDaySaid();
    if (once())
        placeOnce();
    else if (freq_ == Freq::None)
        placeEveryFewMinutes();
    // Not an else: placeEveryFewMinutes turns freq_ to Daily when an end was said, and then the
    // repeat is placed here.
    if (freq_ != Freq::None) placeRepeat();
    checkItFires();
    return understood();
}

// Enough said for a task, and nothing said that contradicts itself.
void Reader::checkWhatWasSaid() {
    // An end or a count is left out, as neither says when to run.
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
    // «каждые 30 минут 10 раз» passes the test above through every_ and stops here: a count needs
    // a repeat by days.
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
        // For «каждый вечер в 9» time_ is 540; with 21 as the evening's hour it becomes 21 * 60 +
        // 0 = 1260. A time that named its own part of the day keeps its hour.
        if (timePart_ == DayPart::None) time_ = *h * 60 + time_ % 60;
    }
}

// «через …»: the moment from now, in real minutes.
void Reader::placeRelative() {
    // Minutes clash with a time of day, as they fix one themselves; days and months don't, so
    // «через 2 дня в 9» goes through.
    if (relMinutes_ > 0 && timeGiven_)
        refuse(QStringLiteral("не сочетаются ") % relativeSaid_.text % QStringLiteral(" и ") %
               timeSaid_.text);
    if (daySaid_.given())
        refuse(QStringLiteral("не сочетаются ") % relativeSaid_.text % QStringLiteral(" и ") %
               daySaid_.text);
    DateTime base = now_.minuteStart();
    if (relMonths_ > 0) {
        // Months are counted from 0 so that the division carries the year: November plus 3 is 10 +
        // 3 = 13, which is month 13 % 12 + 1 = 2 of the next year.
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
        // What the clock shows beyond plain addition: 120 minutes from 01:00 across an hour set
        // forward end at 04:00, not 03:00, so drift is 3600.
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
    // Just the day is kept here; the time travels in timeOfDay_.
    placed_ = base.datePart();
}

// The time of day: said, or now for what repeats within the day.
void Reader::settleTime() {
    // «в пятницу каждую неделю»: the weekday belongs to the repeat.
    if (freq_ == Freq::Weekly && daySaid_.given() && day_.kind == DaySaid::Weekday &&
        std::none_of(weekdays_.begin(), weekdays_.end(), [](bool b) { return b; })) {
        // With daySaid_ cleared, the weekday counts as part of the repeat and not as a start day,
        // so placeDaySaid leaves it alone and placeRepeat looks for its first date.
        weekdays_[static_cast<std::size_t>(day_.weekday)] = true;
        daySaid_ = Said{};
    }
    if (!timeGiven_) {
        // Something that repeats within the day can begin at this minute, unless a start or
        // another day was said: «завтра каждые 30 минут» still needs a time.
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
            // For a once-only task alone: a repeating one may have its start today though the time
            // has passed.
            if (day_.today && once() && !later(*placed_))
                refuse(QStringLiteral("сегодня в ") % made_.time %
                       QStringLiteral(" — это время уже прошло"));
            break;
        case DaySaid::Weekday: {
            // Days to the nearest such weekday, 0 to 6: on a Friday, 4, a Wednesday, 2, gives
            // floorMod(-2, 7) = 5, where a plain % would give -2.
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
                // The current minute counts as passed, as it does in placeOnce. A repeating task
                // may keep a past date as its start.
                if (once() && !(d > today() || (d == today() && timeOfDay_ > nowMinute())))
                    refuse(dateTimeText(atMinute(d, timeOfDay_)) % QStringLiteral(" уже прошло"));
                if (day_.nextWeek)
                    note(daySaid_.text % QStringLiteral(" — на следующей неделе, ") %
                         shortDateText(d));
                placed_ = d;
                break;
            }
            // Without a year the nearest one that has the date is looked for. Eight years ahead
            // are enough for 29 February even across a century year without it, such as from 2096
            // to 2104.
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
        // At 10:00, «в 11» means today, «в 9» tomorrow with a note, and «в 10» tomorrow too.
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
        // TypeOnDate keeps the firings to this one day; TypeFromDate in the other branches lets
        // them run on from it.
        made_.type = TypeOnDate;
    } else {
        first_ = today();
        made_.type = TypeFromDate;
    }
    made_.date = shortDateText(first_);
    if (untilSaid_.given()) {
        // An end date goes into a rule, so the task becomes a daily repeat; resolve then calls
        // placeRepeat, which sets the type and date anew.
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
        // A date said with a monthly repeat gives its day to the rule: «25 декабря» makes it the
        // 25th, starting from December.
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
    // A weekly repeat without a weekday takes that of the start day; the monthly case below does
    // the same with the day of the month.
    if (freq_ == Freq::Weekly &&
        std::none_of(weekdays_.begin(), weekdays_.end(), [](bool b) { return b; }))
        weekdays_[static_cast<std::size_t>(from.weekdayFromMonday())] = true;
    if (freq_ == Freq::Monthly && nth_ == 0 && monthDay_ == 0) monthDay_ = from.day();
    const bool periodic = every_ > 0;
    std::optional<DateTime> first;
    // Walks the calendar day by day for nine years, 3294 days, enough to reach 29 February over
    // the eight-year gap around a year like 2100.
    for (int n = 0; n < 366 * 9; ++n) {
        const DateTime d = addDays(from, n);
        if (d.year() > LastYear) break;
        if (!matches(d)) continue;
        // Today is passed over when its time has come or gone, but not for a task with an
        // interval, which may still have later minutes today.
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
        // An end without a year moves on by years until it isn't before the first run: 1 March
        // 2027 with a first run on 5 April 2027 becomes 1 March 2028. Taking until_.day anew each
        // time lets 29 February, cut to 28 in common years, come back in a leap year.
        if (until_.kind == DaySaid::Date && until_.year == 0)
            while (untilDay_ < first_)
                untilDay_ = DateTime::fromDate(
                    untilDay_.year() + 1, untilDay_.month(),
                    std::min(until_.day, daysInMonth(untilDay_.year() + 1, untilDay_.month())));
        if (untilDay_ < first_)
            refuse(untilSaid_.text % QStringLiteral(" — раньше первого раза, ") %
                   shortDateText(first_));
    }
    // What the plain task types can express: each period in turn, no end, no count. Anything else
    // needs a rule.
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
        // Several weekdays, monthly and yearly repeats, and whatever isn't plain go into a rule;
        // the date is then its first day.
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
        // For 02:30 in a gap from 02:00 to 03:00 the reminder comes at 03:00.
        const DateTime after = DateTime::fromMinuteNumber(minuteFromSecond(gap->end.seconds()));
        note(dateTimeText(firstMoment) %
             QStringLiteral(" на часах не бывает: их переводят вперёд, напоминание придёт в ") %
             hhmm(minuteOfDay(after)));
    }

    // Refused as any new task that would never fire.
    if (made_.rule.isEmpty()) {
        // The answer comes from a scratch task filled by writeQuickTask, so it holds for a real
        // one written the same way. A task with a rule skips this test, as placeRepeat has already
        // found it a first day.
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
        // Both branches are made QString because a ?: needs one type, and each % expression has a
        // type of its own.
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
                // No «до конца дня» here: this type goes on past midnight into the following days.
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
    // Empty notes would leave a bare «; » in the joined text.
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
    // Before the search below, so that a quoted «запустить» stays part of the message.
    markQuoted(phrase_, tokens_);
    // «запустить»: the rest of the phrase is the program's command line.
    for (int i = 0; i < end_; ++i) {
        if (tokens_[static_cast<std::size_t>(i)].w != u"запустить" ||
            tokens_[static_cast<std::size_t>(i)].quoted)
            continue;
        // Cut from the phrase as typed, so the command keeps its case, quotes and punctuation.
        program_ = phrase_.sliced(tokens_[static_cast<std::size_t>(i)].end).trimmed().toString();
        if (program_.isEmpty())
            return {std::nullopt, {}, {}, QStringLiteral("после «запустить» нет командной строки")};
        // Refused here as the program start would refuse it when the task fires.
        if (const auto refusal = shellSyntaxRefusal(program_))
            return {std::nullopt, {}, {}, QStringLiteral("запустить: ") + refusal->description()};
        // Ends the part read for clauses and for the message, so a number or a day in the command
        // line is not taken as a time.
        end_ = i;
        break;
    }
    try {
        // Words that no clause takes are stepped over and stay unused, which is how message()
        // finds them.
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
        // Inside the try, because resolve refuses by the same exception as the clauses; the caller
        // then gets the reason and no task.
        return resolve();
    } catch (const Refused& r) {
        return {std::nullopt, {}, {}, r.reason};
    }
}

}  // namespace velmora::quickphrase_reader

namespace velmora {

void writeQuickTask(const QuickTask& q, clsTask& t) {
    t.TYPE_(q.type);
    t.DATE_(q.date);
    t.TIME_(q.time);
    // The cycle has no field of its own in a reading: it follows from the interval, 0 meaning
    // none.
    t.CYCL_(q.every > 0 ? CyclePeriodic : CycleOnce);
    t.FREQ_(q.every);
    t.WDAY_(q.weekday);
    t.TEXT_(programLineBreaks(plainLineBreaks(q.message)));
    t.RUNA_(q.program);
    t.RULE_(q.rule);
}

QuickReading readQuickPhrase(QStringView phrase, DateTime now, const ClockGaps& gaps) {
    return quickphrase_reader::Reader(phrase, now, gaps).read();
}

QuickReading readQuickPhrase(QStringView phrase, DateTime now) {
    // Made on the first call and shared by later ones.
    static const SystemClockGaps gaps;
    return readQuickPhrase(phrase, now, gaps);
}

}  // namespace velmora
