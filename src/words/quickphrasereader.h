// SPDX-License-Identifier: GPL-3.0-or-later
// What the parts of the quick-add phrase reader share: the calendar helpers,
// the tokens, what the clauses take and the reader itself. Private to
// src/words: the public face is quickphrase.h.
#pragma once

#include "platform/clockgaps.h"
#include "platform/datetime.h"
#include "words/quickphrase.h"

#include <QString>
#include <QStringBuilder>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::quickphrase_reader {

// ---- calendar -------------------------------------------------------------

inline constexpr int FirstYear = 1900;
inline constexpr int LastYear = 9999;

inline bool validDate(int y, int m, int d) {
    return y >= FirstYear && y <= LastYear && isCalendarDate(y, m, d);
}

inline DateTime addDays(DateTime day, std::int64_t n) {
    return DateTime::fromSeconds(day.seconds() + n * SecondsPerDay);
}

inline DateTime atMinute(DateTime day, int minuteOfDay) {
    return DateTime::fromSeconds(day.datePart().seconds() + std::int64_t{minuteOfDay} * 60);
}

inline QString hhmm(int minuteOfDay) {
    return clockText(minuteOfDay / 60, minuteOfDay % 60);
}

inline int minuteOfDay(DateTime t) {
    return t.hour() * 60 + t.minute();
}

// ---- words ----------------------------------------------------------------

struct Token {
    qsizetype begin = 0;  // in the phrase
    qsizetype end = 0;
    QString w;  // normalized
    bool used = false;
    bool quoted = false;  // inside quotes: message, never a clause
};

std::vector<Token> tokensOf(QStringView phrase);

// The closing quote of an opening one, or nothing for another character.
std::optional<QChar> closingQuote(QChar open);

bool allDigits(QStringView w);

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
std::optional<int> hourInPart(int hour, DayPart part);

// «Каждый понедельник», «Каждую среду», «Каждое воскресенье».
QString everyWeekday(int weekday);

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

}  // namespace velmora::quickphrase_reader
