// SPDX-License-Identifier: GPL-3.0-or-later
#include "words/agenda.h"

#include "platform/linebreaks.h"
#include "tasks/clstask.h"
#include "tasks/weekdaynames.h"
#include "words/wording.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringBuilder>

#include <algorithm>
#include <tuple>

namespace velmora {

namespace {

// A firing is known to the minute, so asking again from one minute later passes the one just given
// and skips none after it.
constexpr std::int64_t Minute = SecondsPerMinute;

DateTime plusSeconds(DateTime t, std::int64_t s) {
    return DateTime::fromSeconds(t.seconds() + s);
}

// The midnight that ends t's day, so a midnight moves on a whole day: 4 January 00:00 and 4
// January 15:30 both give 5 January 00:00.
DateTime nextMidnight(DateTime t) {
    return DateTime::fromSeconds((std::int64_t{t.days()} + 1) * SecondsPerDay);
}

// The firings of one task in [lo, hi), each one asked of `ask` from the
// minute after the one before.
std::vector<NextFiring> firingsIn(clsTask& task, DateTime lo, DateTime hi,
                                  const FiringFunction& ask) {
    std::vector<NextFiring> out;
    // The first question starts at lo itself, and a firing at hi already belongs to the next
    // range. With firings at 09:00 and 09:30 the questions go out from lo, 09:01 and 09:31.
    for (std::optional<NextFiring> f = ask(task, lo); f && f->at < hi;
         f = ask(task, plusSeconds(f->at, Minute))) {
        out.push_back(*f);
    }
    return out;
}

// The skipped firing of a running task, when it lies in [lo, hi) and its
// schedule fires there.
std::optional<NextFiring> skippedIn(clsTask& task, DateTime lo, DateTime hi,
                                    const AgendaFunctions& f) {
    const TaskOptions& options = task.OPTIONS();
    // A paused task gets no separate skipped line: its callers already take its whole schedule,
    // the skipped minute included.
    if (options.paused || !options.skippedFiring) return std::nullopt;
    const DateTime s = *options.skippedFiring;
    if (s < lo || s >= hi) return std::nullopt;
    // The schedule alone is asked, since the other function passes over the skip. An answer later
    // than s means the schedule doesn't fire at that minute, so the stored skip shows nothing.
    const std::optional<NextFiring> at = f.scheduled(task, s);
    if (!at || at->at != s) return std::nullopt;
    return at;
}

void addEntries(std::vector<AgendaEntry>& out, std::size_t index, clsTask& task,
                const std::vector<NextFiring>& firings, AgendaEntry::Mark mark) {
    if (firings.empty()) return;
    const bool repeating = task.CYCL_() == CyclePeriodic;
    // The inner loop moves i on, so this one has no step of its own. Three firings of a repeating
    // task give one entry with three minutes; three of a once-only task give three entries, each
    // with its own caughtUp.
    for (std::size_t i = 0; i < firings.size();) {
        AgendaEntry e;
        e.task = index;
        e.mark = mark;
        e.caughtUp = firings[i].caughtUp;
        e.repeating = repeating;
        e.every = repeating ? task.FREQ_() : std::int16_t{0};
        // A repeating task's firings of the day are one line; a once-only
        // task's (a repeat rule fires it once a day at most) one each.
        const std::size_t end = repeating ? firings.size() : i + 1;
        for (; i < end; ++i) e.at.push_back(firings[i].at);
        out.push_back(std::move(e));
    }
}

QString isoDate(DateTime t) {
    return QString::number(t.year()).rightJustified(4, QLatin1Char('0')) % QLatin1Char('-') %
           twoDigits(t.month()) % QLatin1Char('-') % twoDigits(t.day());
}

QString oneLine(const QString& text) {
    QString line = asOneLine(text);
    line.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return line;
}

}  // namespace

std::vector<AgendaEntry> dayFirings(const Tasks& tasks, DateTime day, DateTime from,
                                    const AgendaFunctions& functions) {
    const DateTime lo = std::max(day.datePart(), from);
    const DateTime hi = nextMidnight(day);
    std::vector<AgendaEntry> out;
    // A day wholly before `from` ends here: for 4 January with `from` at 5 January 10:00, lo is
    // that moment and hi is 5 January 00:00.
    if (lo >= hi) return out;
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        clsTask& t = *tasks[i];
        if (t.OPTIONS().paused) {
            addEntries(out, i, t, firingsIn(t, lo, hi, functions.scheduled),
                       AgendaEntry::Mark::Paused);
            continue;
        }
        addEntries(out, i, t, firingsIn(t, lo, hi, functions.next), AgendaEntry::Mark::None);
        // The skip comes as an extra line, because the firings just added come from
        // functions.next, which leaves it out.
        if (const auto s = skippedIn(t, lo, hi, functions))
            addEntries(out, i, t, {*s}, AgendaEntry::Mark::Skipped);
    }
    std::stable_sort(out.begin(), out.end(), [](const AgendaEntry& a, const AgendaEntry& b) {
        // front() is there to read because addEntries puts at least one minute into each entry.
        // caughtUp is negated so that true sorts first, and a repeating line stands at its first
        // minute: 09:00–23:30 comes before 12:00.
        return std::tuple(a.at.front(), !a.caughtUp, a.task) <
               std::tuple(b.at.front(), !b.caughtUp, b.task);
    });
    return out;
}

std::vector<DayMarks> monthMarks(const Tasks& tasks, DateTime firstDay, int days, DateTime from,
                                 const AgendaFunctions& functions) {
    // A negative number of days would turn into a huge size in the cast below; as 0 it gives an
    // empty result.
    const int count = std::max(days, 0);
    std::vector<DayMarks> marks(static_cast<std::size_t>(count));
    const DateTime first = firstDay.datePart();
    const DateTime lo = std::max(first, from);
    const DateTime hi = plusSeconds(first, std::int64_t{count} * SecondsPerDay);
    if (lo >= hi) return marks;
    const auto index = [&](DateTime t) { return t.days() - first.days(); };
    // A day already bold learns nothing from another firing, nor a grey one
    // from another skipped or paused one: each task is asked from the first
    // day still open to it, so a full month costs little more than its days.
    const auto open = [&](int day, bool paused) {
        for (; day < count; ++day) {
            const DayMarks& m = marks[static_cast<std::size_t>(day)];
            if (!m.fires && !(paused && m.marked)) return day;
        }
        return count;
    };
    int boldDays = 0;
    for (const auto& task : tasks) {
        // Stopping early loses no mark: every day is bold by now, and the last loop clears marked
        // on bold days.
        if (boldDays == count) break;  // nothing is left to learn
        clsTask& t = *task;
        const bool paused = t.OPTIONS().paused;
        const FiringFunction& ask = paused ? functions.scheduled : functions.next;
        for (int day = open(index(lo), paused); day < count;) {
            const DateTime dayStart =
                DateTime::fromSeconds((std::int64_t{first.days()} + day) * SecondsPerDay);
            // On the first day the question starts at lo, not at midnight, so what lies before
            // `from` stays out.
            const std::optional<NextFiring> f = ask(t, std::max(lo, dayStart));
            if (!f || f->at >= hi) break;
            DayMarks& m = marks[static_cast<std::size_t>(index(f->at))];
            if (paused) {
                m.marked = true;
            } else if (!m.fires) {
                // Reached just for a day not bold yet. The answer can fall on a later day that
                // already is: asked from day 3, a task may fire next on day 7. Counting that day
                // twice would make boldDays reach count too soon.
                m.fires = true;
                ++boldDays;
            }
            // Goes on from the day of the firing, not from the one asked about: this task has
            // nothing on the days between.
            day = open(index(f->at) + 1, paused);
        }
        if (const auto s = skippedIn(t, lo, hi, functions))
            marks[static_cast<std::size_t>(index(s->at))].marked = true;
    }
    // Cleared at the end, because a day marked by one task can turn bold through a later one.
    for (DayMarks& m : marks) m.marked = m.marked && !m.fires;
    return marks;
}

QString firingMessage(const clsTask& task) {
    if (task.TEXT_().isEmpty() && !task.RUNA_().isEmpty())
        return QStringLiteral("Запустить: ") % task.RUNA_();
    return task.TEXT_();
}

QString firingsCountText(int n) {
    return counted(n, u"запуск", u"запуска", u"запусков");
}

QString agendaLineText(const Tasks& tasks, const AgendaEntry& entry) {
    const QString message = oneLine(firingMessage(*tasks[entry.task]));
    QString when;
    // The range runs from the first firing to the last, not to the bounds of the day: every 30
    // minutes from 09:00 reads 09:00–23:30. A repeating task with one firing left that day gets a
    // plain time.
    if (entry.repeating && entry.at.size() > 1) {
        const QString every = entry.every <= 1 ? QStringLiteral("каждую минуту")
                                               : QStringLiteral("каждые %1 мин.").arg(entry.every);
        when = every % QLatin1Char(' ') % clockText(entry.at.front()) % QChar(0x2013) %
               clockText(entry.at.back());
    } else {
        when = clockText(entry.at.front());
    }
    QString line = message.isEmpty() ? when : when % QLatin1Char(' ') % message;
    if (entry.mark == AgendaEntry::Mark::Skipped) line += QStringLiteral(" (пропуск)");
    if (entry.mark == AgendaEntry::Mark::Paused) line += QStringLiteral(" (приостановлена)");
    return line;
}

QString dayToolTip(const Tasks& tasks, const std::vector<AgendaEntry>& entries) {
    if (entries.empty()) return {};
    // The first lines; a long day ends in an ellipsis.
    constexpr std::size_t Shown = 5;
    int count = 0;
    // Counts minutes, not lines: a task every 30 minutes from 09:00 to 23:30 adds 30 though it is
    // one line. Skipped and paused lines add nothing, so a day of those reads «Нет запусков» and
    // still lists them.
    for (const AgendaEntry& e : entries)
        if (e.mark == AgendaEntry::Mark::None) count += static_cast<int>(e.at.size());
    QString tip = count > 0 ? firingsCountText(count) : QStringLiteral("Нет запусков");
    tip += QStringLiteral(": ");
    for (std::size_t i = 0; i < entries.size() && i < Shown; ++i) {
        if (i > 0) tip += QStringLiteral(", ");
        tip += agendaLineText(tasks, entries[i]);
    }
    if (entries.size() > Shown) tip += QStringLiteral(", …");
    return tip;
}

QString agendaText(const Tasks& tasks, DateTime firstDay, int days, DateTime from,
                   const AgendaFunctions& functions) {
    // Has to come first: the headings below read WeekdayNames.
    fillWeekdayNames();
    QString out;
    for (int d = 0; d < days; ++d) {
        const DateTime day =
            DateTime::fromSeconds((std::int64_t{firstDay.days()} + d) * SecondsPerDay);
        out += shortDateText(day) % QStringLiteral(", ") %
               WeekdayNames[static_cast<std::size_t>(day.weekdayFromMonday())].toLower() %
               QLatin1Char('\n');
        const std::vector<AgendaEntry> entries = dayFirings(tasks, day, from, functions);
        if (entries.empty()) out += QStringLiteral("  нет запусков\n");
        for (const AgendaEntry& e : entries)
            out += QStringLiteral("  ") % agendaLineText(tasks, e) % QLatin1Char('\n');
    }
    return out;
}

QString agendaJson(const Tasks& tasks, DateTime firstDay, int days, DateTime from,
                   const AgendaFunctions& functions) {
    // Every firing on its own, in time order (a repeating task's line holds many).
    std::vector<std::pair<DateTime, QJsonObject>> all;
    for (int d = 0; d < days; ++d) {
        const DateTime day =
            DateTime::fromSeconds((std::int64_t{firstDay.days()} + d) * SecondsPerDay);
        for (const AgendaEntry& e : dayFirings(tasks, day, from, functions)) {
            const clsTask& t = *tasks[e.task];
            for (const DateTime at : e.at) {
                QJsonObject f{{QStringLiteral("date"), isoDate(at)},
                              {QStringLiteral("time"), clockText(at)},
                              {QStringLiteral("id"), int{t.ID}},
                              {QStringLiteral("message"), firingMessage(t)}};
                if (e.mark == AgendaEntry::Mark::Skipped)
                    f.insert(QStringLiteral("mark"), QStringLiteral("skipped"));
                if (e.mark == AgendaEntry::Mark::Paused)
                    f.insert(QStringLiteral("mark"), QStringLiteral("paused"));
                all.emplace_back(at, f);
            }
        }
    }
    // The lines of a day are ordered by their first minute, so their firings overlap: 09:00 and
    // 09:30 of a repeating task stand before another's 09:15 until this sort. Firings of one
    // minute keep the order of their lines.
    std::stable_sort(all.begin(), all.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QJsonArray firings;
    for (const auto& [at, f] : all) firings.append(f);
    return QString::fromUtf8(QJsonDocument(firings).toJson(QJsonDocument::Indented));
}

}  // namespace velmora
