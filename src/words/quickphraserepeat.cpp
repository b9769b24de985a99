// SPDX-License-Identifier: GPL-3.0-or-later
// The quick-add phrase reader's repeats: «каждый …», «раз в …», «по …»,
// the days a repeat gives, and the rule it says.
#include "words/quickphrasereader.h"

#include "words/rulewords.h"
#include "words/wording.h"

namespace velmora::quickphrase_reader {

void Reader::addWeekday(int weekday, int from, int to) {
    // Weekdays add up across calls, so this does not go through claim(), which would refuse the
    // second day of «каждую среду и пятницу». Only a repeat of another kind conflicts.
    if (freq_ != Freq::None && freq_ != Freq::Weekly)
        refuse(QStringLiteral("не сочетаются ") % repeatSaid_.text % QStringLiteral(" и ") %
               quoted(from, to));
    // The first words stay as the text of the repeat; later days only set their flags.
    if (!repeatSaid_.given()) repeatSaid_.text = quoted(from, to);
    freq_ = Freq::Weekly;
    // Weekdays run from 1 to 7 and index an array of eight, whose slot 0 is not a day.
    weekdays_[static_cast<std::size_t>(weekday)] = true;
}

// «1 числа», «в последний день месяца»: a monthly repeat unless another is said.
int Reader::monthDay(int value, int from, int to) {
    // A second day of the month is refused here, before monthDay_ changes. The value is stored as
    // given, so callers check the range; -1 means the last day.
    claim(monthDaySaid_, QStringLiteral("число месяца"), from, to);
    monthDay_ = value;
    if (freq_ == Freq::None) {
        freq_ = Freq::Monthly;
        // Borrowing the words marks the repeat as said. every() can still replace them when
        // «каждого месяца» follows «1 числа».
        if (!repeatSaid_.given()) repeatSaid_.text = monthDaySaid_.text;
    } else if (freq_ != Freq::Monthly) {
        refuse(QStringLiteral("не сочетаются ") % repeatSaid_.text % QStringLiteral(" и ") %
               monthDaySaid_.text);
    }
    return to - from;
}

// «каждый день», «каждые 15 минут», «каждые 2 недели», «каждый месяц»,
// «каждый год», «каждый понедельник», «каждую среду и пятницу», «каждый
// второй вторник», «каждую последнюю пятницу», «каждое 1 число».
int Reader::every(int i) {
    int k = i + 1;
    int n = 1;
    bool counted = false;
    // 0 means no ordinal and -1 «последний». An ordinal and a number exclude each other, so at
    // most one of `ord` and `counted` is set below.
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
            // number() does not limit digits, so «каждое 45 число» gets as far as this test.
            if (num->value < 1 || num->value > 31)
                refuse(quoted(i, k + num->length + 1) % QStringLiteral(" — такого числа нет"));
            return monthDay(num->value, i, k + num->length + 1);
        }
        n = num->value;
        counted = true;
        k += num->length;
    }
    if (ord != 0 && (w(k) == u"число" || w(k) == u"день") && w(k + 1) == u"месяца") {
        // Only the first and last day are read this way. «Каждый второй день месяца» returns 0
        // with nothing claimed, leaving the words to the caller.
        if (ord > 1) return 0;
        return monthDay(ord, i, k + 2);
    }
    if (ord != 0 && w(k) == u"число") {
        if (ord == -1) return monthDay(-1, i, k + 1);
        return monthDay(ord, i, k + 1);
    }
    if (const int wd = weekdayAt(k)) {
        // A count before a weekday, as in «каждые 2 среды», is not understood; 0 is returned
        // before any state changes.
        if (counted) return 0;
        if (ord != 0) {
            // «каждый второй вторник (месяца)»
            setRepeat(Freq::Monthly, i, k + 1);
            // The ordinal makes the repeat monthly: «каждую последнюю пятницу» stores -1 with the
            // flag for day 5, and matches() and ruleText() read the two together.
            nth_ = ord;
            weekdays_[static_cast<std::size_t>(wd)] = true;
            return (w(k + 1) == u"месяца" ? k + 2 : k + 1) - i;
        }
        addWeekday(wd, i, k + 1);
        int j = k + 1;
        // «и» is taken only when a weekday follows it; otherwise it stays unread for what comes
        // next.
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
            // Set directly, as the setRepeat() before it has already refused a second repeat. The
            // part is kept apart from timePart_, which belongs to a time that was said.
            dayPartSaid_.text = quoted(i, k + 1);
            dayPart_ = p;
            return k + 1 - i;
        }
        // «каждый будний день», «каждый выходной (день)», «каждые выходные»: as «по будням».
        const bool workday = part == u"будний" && w(k + 1) == u"день";
        const bool weekend = part == u"выходной" || part == u"выходные";
        if (workday || weekend) {
            // «день» is required after «будний» but optional after «выходной», so the end of the
            // clause depends on whether it is there.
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
    // Catches «каждые 0 дней» as well as «каждый последний день» without «месяца», which has no
    // interval to give.
    if (ord < 0 || n < 1) refuse(quoted(i, k + 1) % QStringLiteral(" — нужно число больше нуля"));
    if (*u == Minute || *u == Hour) {
        // Widened before multiplying, as digits may give a very large n. The bound is 32767
        // minutes: 546 hours make 32760 and pass, 547 make 32820 and are refused.
        const std::int64_t minutes = *u == Hour ? std::int64_t{n} * 60 : n;
        if (minutes > std::numeric_limits<std::int16_t>::max())
            refuse(quoted(i, k + 1) % QStringLiteral(" — слишком большой интервал"));
        claim(everySaid_, QStringLiteral("интервал"), i, k + 1);
        // Minutes and hours go to every_ and leave freq_ alone, so an interval within the day can
        // stand beside a repeat by days.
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
        // Claims the repeat afresh, so a second one that does not complete the first is refused
        // with both texts.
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
    // The number counts only with a unit right after it. Otherwise k stays on the number, the unit
    // lookup below fails and the method returns 0.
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
    // Weekday flags are left untouched: after «раз в 2 недели» they are empty, which lets
    // byWeekdays() add its days to the same repeat.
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
    // `to` is the token after the clause. The repeat is claimed before the flags are set, so a
    // conflict leaves them unchanged.
    const auto days = [&](int first, int last, int to) {
        setRepeat(Freq::Weekly, i, to);
        for (int d = first; d <= last; ++d) weekdays_[static_cast<std::size_t>(d)] = true;
        return to - i;
    };
    if (t == u"будням" || t == u"будни") return days(1, 5, i + 2);
    if (t == u"рабочим" && w(i + 2) == u"дням") return days(1, 5, i + 3);
    if (t == u"выходным" || t == u"выходные") return days(6, 7, i + 2);
    // Past this point only «по» makes a repeat; «в среду» names a single day and is left to other
    // clauses.
    if (w(i) != u"по") return 0;
    int wd = weekdayAt(i + 1);
    if (!wd) return 0;
    int j = i + 2;
    std::vector<int> list{wd};
    // Weekdays standing side by side need no «и» between them. They are collected first and
    // flagged only at the end, because the test after the loop asks whether any flag was set
    // earlier. A day named twice just sets its flag again.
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
    // A weekly repeat without days is completed, not claimed again, so its interval survives.
    // «каждые 2 недели» loses its closing quote, gains «по понедельникам» and is closed again. If
    // days were already set, setRepeat() refuses.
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

// Whether the repeat gives this day.
bool Reader::matches(DateTime day) const {
    const int wd = day.weekdayFromMonday();
    // The interval is not looked at: with «каждые 2 недели по понедельникам» each Monday matches,
    // so a caller must count the weeks itself.
    switch (freq_) {
        case Freq::Weekly:
            return weekdays_[static_cast<std::size_t>(wd)];
        case Freq::Monthly:
            if (nth_ != 0) {
                if (!weekdays_[static_cast<std::size_t>(wd)]) return false;
                // Days 1 to 7 are the first of their weekday, 8 to 14 the second: day 14 gives 13
                // / 7 + 1 = 2, day 15 gives 3.
                if (nth_ > 0) return (day.day() - 1) / 7 + 1 == nth_;
                // The last one has no same weekday a week later in the month. With 30 days, 24 + 7
                // = 31 matches and 23 + 7 = 30 does not.
                return day.day() + 7 > daysInMonth(day.year(), day.month());
            }
            if (monthDay_ == -1) return day.day() == daysInMonth(day.year(), day.month());
            // A month without that day has no match: 31 skips the months of 30 days and February.
            return day.day() == monthDay_;
        case Freq::Yearly:
            // The date comes from day_, so its month and day must be filled in before a yearly
            // repeat is tested or written out.
            return day.month() == day_.month && day.day() == day_.day;
        default:
            return true;
    }
}

QString Reader::ruleText() const {
    // Indexed by Freq, so the order must follow the enum. None would give an empty frequency, so a
    // repeat has to be set before the call.
    static const char* const freqs[] = {"", "DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
    QStringList parts{QStringLiteral("FREQ=") + QLatin1String(freqs[static_cast<int>(freq_)])};
    // An interval of 1 is the default in iCalendar rules and is left out.
    if (interval_ > 1) parts << QStringLiteral("INTERVAL=%1").arg(interval_);
    QStringList days;
    // The place in the month goes before the day code: «каждый второй вторник» gives
    // FREQ=MONTHLY;BYDAY=2TU, and a last Friday -1FR. Weekly days carry no number and run from
    // Monday on.
    for (int d = 1; d <= 7; ++d)
        if (weekdays_[static_cast<std::size_t>(d)])
            days << (nth_ != 0 ? QString::number(nth_) : QString()) + ruleWeekdayCode(d).toString();
    if (!days.isEmpty()) parts << QStringLiteral("BYDAY=") + days.join(QLatin1Char(','));
    // A monthly rule is either by weekday or by day of the month. Without nth_, monthDay_ must be
    // settled by now; -1 is written as it is and means the last day.
    if (freq_ == Freq::Monthly && nth_ == 0)
        parts << QStringLiteral("BYMONTHDAY=%1").arg(monthDay_);
    if (freq_ == Freq::Yearly)
        parts << QStringLiteral("BYMONTH=%1").arg(day_.month)
              << QStringLiteral("BYMONTHDAY=%1").arg(day_.day);
    // The limit is the last second of the day, so that a run on the final day still counts.
    // Padding keeps the fixed width: 7 March 2030 becomes 20300307T235959.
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
    // Indexed by the weekday's gender, so the order here must match that enum. The word and the
    // accusative have to agree, as in «Каждую среду».
    static const char16_t* const every[] = {u"Каждый ", u"Каждую ", u"Каждое "};
    const WeekdayWords& w = weekdayWords(weekday);
    return QString::fromUtf16(every[static_cast<std::size_t>(w.gender)]) % w.accusative;
}

}  // namespace velmora::quickphrase_reader
