// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/listingoutput.h"

#include "platform/wakestatus.h"
#include "tasks/clstasks.h"
#include "words/tasktexts.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

namespace velmora {

namespace {

// The fixed texts of the lines, in UTF-8 (the same words as the texts of
// commandoutput.cpp and tasktexts.cpp).
constexpr std::string_view MessageWord = "Сообщение: ";
// The blanks inside these words are the separators: callers append a value right behind a word
// such as this one, without adding a blank.
constexpr std::string_view RunWord = "Запустить: ";
constexpr std::string_view DailyWord = "Ежедневно";
constexpr std::string_view FromWord = "с ";
constexpr std::string_view EveryWord = "Каждые ";
constexpr std::string_view MinutesWord = " мин.";
constexpr std::string_view OnceWord = "Один раз";
constexpr std::string_view PausedMark = " (приостановлена)";
constexpr std::string_view PausedWord = "Приостановлена";
constexpr std::string_view NeverWord = "Больше не запустится";

void append(std::string& out, std::string_view bytes) {
    out.append(bytes);
}

void append(std::string& out, const QByteArray& bytes) {
    out.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The longest std::int64_t takes 20 characters, a sign and 19 digits, so 24 always suffice and the
// error code of to_chars needs no look.
void appendNumber(std::string& out, std::int64_t n) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
}

// The bytes that may begin a line break or are a tab: "\r", "\n", "\t", and
// the first byte of U+2028 and U+2029.
constexpr std::array<bool, 256> BreakOrTab = [] {
    std::array<bool, 256> a{};
    // 0xE2 also begins other characters, such as the dash U+2014 (E2 80 94), so a hit on it is
    // only a candidate that appendOneLine checks further.
    a['\r'] = a['\n'] = a['\t'] = a[0xE2] = true;
    return a;
}();

}  // namespace

// Copies whole runs between breaks instead of single bytes; done marks the first byte not yet
// copied. With "a\r\nb" the hit at i = 1 sets past to 3, "a" and a blank are appended, and the
// last append adds "b": "a b".
void appendOneLine(std::string& out, std::string_view utf8) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    std::size_t done = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!BreakOrTab[bytes[i]]) continue;
        std::size_t past = i + 1;
        if (bytes[i] == 0xE2) {
            // U+2028 and U+2029: E2 80 A8, E2 80 A9.
            if (i + 2 >= n || bytes[i + 1] != 0x80 ||
                (bytes[i + 2] != 0xA8 && bytes[i + 2] != 0xA9))
                continue;
            // A sequence that failed the check above was left by continue with done unchanged, so
            // its bytes go out with the next run.
            past = i + 3;
        } else if (bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n') {
            past = i + 2;
        }
        out.append(utf8.substr(done, i - done));
        out.push_back(' ');
        done = past;
        // The loop's own ++i then lands on past, the first byte after the break.
        i = past - 1;
    }
    // With no break found this is the whole text. When a break ends the text, done equals n, for
    // which substr gives an empty view.
    out.append(utf8.substr(done));
}

void appendOneLine(std::string& out, QStringView text) {
    const qsizetype n = text.size();
    // The common case, a date or a time: printable ASCII, written at once.
    if (std::all_of(text.begin(), text.end(),
                    [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; })) {
        // Each character is one byte here, so the final size is known before writing. Tabs and
        // line breaks are below 0x20 and take the loop further down; an empty text passes the test
        // and adds nothing.
        const std::size_t at = out.size();
        out.resize(at + static_cast<std::size_t>(n));
        for (qsizetype i = 0; i < n; ++i)
            out[at + static_cast<std::size_t>(i)] = static_cast<char>(text[i].unicode());
        return;
    }
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            if (c == u'\r') {
                if (i + 1 < n && text[i + 1] == u'\n') ++i;
                out.push_back(' ');
            } else if (c == u'\n' || c == u'\t') {
                out.push_back(' ');
            } else {
                // Other control characters pass unchanged; just tabs and line breaks would upset
                // the table.
                out.push_back(static_cast<char>(c));
            }
        } else if (c == 0x2028 || c == 0x2029) {
            out.push_back(' ');
        } else if (c < 0x800) {
            // Two bytes, the upper five bits and the lower six: U+0416 gives 0xC0 | 0x10 = D0 and
            // 0x80 | 0x16 = 96.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate: the pair, or what Qt's encoder makes of a lone one.
            const qsizetype length = i + 1 < n && QChar::isHighSurrogate(c) &&
                                             QChar::isLowSurrogate(text[i + 1].unicode())
                                         ? 2
                                         : 1;
            append(out, text.mid(i, length).toUtf8());
            // Skips the second half of a pair, which has already been encoded with the first; a
            // lone surrogate adds nothing to i.
            i += length - 1;
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
}

// As momentText, «dd.MM.yyyy HH:mm», all ASCII; the date's text made once
// for the next runs of one day.
void TaskListWriter::appendMoment(DateTime moment) {
    // Rows whose next runs share a day with the row before reuse the ten stored characters; a
    // change of day has the text made again.
    if (moment.days() != lastDay_) {
        const QString date = shortDateText(moment.datePart());
        for (int i = 0; i < 10; ++i) lastDate_[i] = static_cast<char>(date[i].unicode());
        lastDay_ = moment.days();
    }
    out_.append(lastDate_, 10);
    const int hour = moment.hour();
    const int minute = moment.minute();
    // Six characters with the leading blank and no terminating zero, hence the explicit length
    // below: 9:05 becomes " 09:05".
    const char clock[6] = {
        ' ', static_cast<char>('0' + hour / 10 % 10), static_cast<char>('0' + hour % 10),
        ':', static_cast<char>('0' + minute / 10),    static_cast<char>('0' + minute % 10)};
    out_.append(clock, 6);
}

TaskListWriter::TaskListWriter(DateTime from, NextRunFunction nextRun,
                               std::function<QStringList()> wakeProblems, TextSink sink,
                               std::size_t sinkBytes)
    : from_(from),
      nextRun_(std::move(nextRun)),
      wakeProblems_(std::move(wakeProblems)),
      sink_(std::move(sink)),
      sinkBytes_(sinkBytes) {}

// To be called after the last add: with a sink, the rows still below sinkBytes_ reach it here, and
// an empty rest is not sent. Without one the text is moved out, so out_ must not be relied on
// afterwards.
std::string TaskListWriter::take() {
    if (!sink_) return std::move(out_);
    if (!out_.empty()) sink_(out_);
    out_.clear();
    return {};
}

// Writes one row of five columns parted by tabs: number, when, what, how often, next run. Message
// and command come from texts, not from t, and go through appendOneLine so that a tab or line
// break in them cannot start another column or row.
void TaskListWriter::add(clsTask& t, const TaskRowTexts& texts) {
    std::string& out = out_;
    appendNumber(out, t.ID);
    out.push_back('\t');
    // When: as whenText.
    switch (t.TYPE_()) {
        case TypeOnWeekday:
            appendOneLine(out, t.WDAYasString());
            break;
        case TypeDaily:
            append(out, DailyWord);
            break;
        case TypeFromDate:
            append(out, FromWord);
            appendOneLine(out, t.DATE_());
            break;
        default:
            appendOneLine(out, t.DATE_());
            break;
    }
    out.push_back(' ');
    appendOneLine(out, t.TIME_());
    out.push_back('\t');
    // What: as actionText.
    if (!texts.text.empty()) {
        append(out, MessageWord);
        appendOneLine(out, texts.text);
    }
    // Written even if the message, the command or both are missing, so a column with neither is a
    // single blank.
    out.push_back(' ');
    if (!texts.runa.empty()) {
        append(out, RunWord);
        appendOneLine(out, texts.runa);
    }
    out.push_back('\t');
    // How often: as repeatText, then the reminder's options.
    const TaskOptions& options = t.OPTIONS();
    // With a rule the wording is left wholly to repeatText; the paused mark is added here just for
    // tasks without one, as in "Каждые 15 мин. (приостановлена)".
    if (t.hasRule()) {
        appendOneLine(out, repeatText(t));
    } else {
        if (t.CYCL_() == CyclePeriodic) {
            append(out, EveryWord);
            appendNumber(out, t.FREQ_());
            append(out, MinutesWord);
        } else {
            append(out, OnceWord);
        }
        if (options.paused) append(out, PausedMark);
    }
    if (options.important || options.untilDoneMinutes > 0) {
        out.append("; ");
        append(out, reminderOptionsText(t).toUtf8());
    }
    out.push_back('\t');
    // Tested first, so nextRun_ is not asked about a paused task.
    if (options.paused) {
        append(out, PausedWord);
    } else if (const auto next = nextRun_(t, from_)) {
        appendMoment(next->at);
    } else {
        append(out, NeverWord);
    }
    if (options.wake) {
        // The note is the same for all rows, so it is built once and kept; being optional, it
        // tells "not made yet" from any text. Without a wakeProblems_ function an empty list of
        // problems is used.
        if (!wakeNote_)
            wakeNote_ =
                (QStringLiteral(" (") +
                 wakeNoteText(wakeProblems_ ? wakeProblems_() : QStringList{}) + QLatin1Char(')'))
                    .toUtf8()
                    .toStdString();
        out.append(*wakeNote_);
    }
    out.push_back('\n');
    // Checked after the row's newline, so no row is split between two calls, and a part may exceed
    // sinkBytes_. Clearing keeps take from sending the same rows again.
    if (sink_ && out.size() >= sinkBytes_) {
        sink_(out);
        out.clear();
    }
}

// A count of zero or less becomes 0, as a negative one would turn into a huge std::size_t. The
// clock is held by reference and must outlive the writer.
NextFiringsWriter::NextFiringsWriter(const Clock& clock, int count, DateTime from,
                                     NextRunFunction nextRun)
    : clock_(clock),
      creation_(clsTask::Creation::of(clock)),
      count_(count > 0 ? static_cast<std::size_t>(count) : 0),
      from_(from),
      nextRun_(std::move(nextRun)) {}

void NextFiringsWriter::add(clsTask& t, const TaskRowTexts& texts) {
    // Counted before any return, so the number is the row's place among all rows, including those
    // not kept.
    const std::size_t row = rows_++;
    if (t.OPTIONS().paused) {
        // As nextFiringsText: its message, else the action's text.
        append(paused_, PausedWord);
        paused_.push_back('\t');
        appendNumber(paused_, t.ID);
        paused_.push_back('\t');
        if (!texts.text.empty()) {
            appendOneLine(paused_, texts.text);
        } else {
            // The blank stands where add of TaskListWriter parts message and command, so the line
            // begins as that column does without a message.
            paused_.push_back(' ');
            if (!texts.runa.empty()) {
                append(paused_, RunWord);
                appendOneLine(paused_, texts.runa);
            }
        }
        paused_.push_back('\n');
    }
    if (count_ == 0) return;
    const auto next = nextRun_(t, from_);
    if (!next) return;
    // The balloon's order within a minute: caught up first, then the
    // snoozed reminders, then the minute's own.
    const Key key{next->at.seconds(), next->caughtUp ? 0 : 2, row};
    // When full, the top is the latest kept firing and a new one must come before it. With count 2
    // and firings at 10:00 and 12:00 kept, 11:00 replaces 12:00, while 13:00 is dropped before a
    // task is built for it.
    if (kept_.size() == count_) {
        if (!(key < kept_.front().key)) return;
        std::pop_heap(kept_.begin(), kept_.end());
        kept_.pop_back();
    }
    auto task = std::make_shared<clsTask>(clock_, creation_);
    task->ID = t.ID;
    task->CopyInfoFrom(t);
    // Set after CopyInfoFrom, so the row's own texts stand whatever the copy brought. The size is
    // passed because a string_view need not end in a zero.
    task->TEXT_(QString::fromUtf8(texts.text.data(), static_cast<qsizetype>(texts.text.size())));
    task->RUNA_(QString::fromUtf8(texts.runa.data(), static_cast<qsizetype>(texts.runa.size())));
    kept_.push_back({key, std::move(task)});
    std::push_heap(kept_.begin(), kept_.end());
}

// To be called once, after the last add: the sort gives up the heap order that add relies on, and
// the tasks are moved out of kept_. firingLinesText gets the same from_ and nextRun_ that chose
// the tasks.
std::string NextFiringsWriter::finish(const std::vector<SnoozedReminder>& snoozed) {
    // In the order of their rows, which decides between firings of one minute.
    std::sort(kept_.begin(), kept_.end(),
              [](const Kept& a, const Kept& b) { return std::get<2>(a.key) < std::get<2>(b.key); });
    Tasks tasks;
    tasks.reserve(kept_.size());
    for (Kept& k : kept_) tasks.push_back(std::move(k.task));
    std::string out = firingLinesText(tasks, static_cast<int>(count_), from_, nextRun_, snoozed)
                          .toUtf8()
                          .toStdString();
    // The paused tasks' lines follow all firings, in the order their rows came.
    out.append(paused_);
    return out;
}

}  // namespace velmora
