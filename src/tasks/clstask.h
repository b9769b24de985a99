// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/clock.h"
#include "platform/datetime.h"
#include "tasks/repeatrule.h"
#include "tasks/taskoptions.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace velmora {

class MessageBoxes;
class TaskStore;

// Schedule types (TYPE_), repeat modes (CYCL_).
inline constexpr std::int16_t TypeOnDate = 0;
inline constexpr std::int16_t TypeOnWeekday = 1;
inline constexpr std::int16_t TypeDaily = 2;
inline constexpr std::int16_t TypeFromDate = 3;
inline constexpr std::int16_t CyclePeriodic = 0;
inline constexpr std::int16_t CycleOnce = 1;

// One scheduled task: the key of its row and eight settings.
//
// The record never refuses a value: writers store whatever they are given;
// readers bring the value into line with the other settings on every read
// and store the correction back before returning it, so what a reader
// returns is always consistent with the schedule type:
//   TYPE_ <= 3 (may be negative); CYCL_ 0 or 1; FREQ_ >= 0 and 0 when CYCL_ is 1;
//   WDAY_ 0 unless TYPE_ is 1; DATE_ today's text for a daily task, an accepted
//   date text or "" for types 0 and 3, "" otherwise; TIME_ an accepted text,
//   "00:00" when the stored one is empty or not accepted.
//   RULE_ and EXDATE_ "" unless TYPE_ is 3 (see the repeat rule below).
// Tasks are shared objects (std::shared_ptr); used on the UI thread only.
class clsTask {
  public:
    // A fresh task with the creation values, read from the clock: type 3,
    // today's date text, the current hour and minute, periodic every 5 minutes.
    // A task of the collection carries its store and its error box, so that
    // Save can reach them.
    explicit clsTask(const Clock& clock, std::shared_ptr<TaskStore> store = nullptr,
                     MessageBoxes* boxes = nullptr);
    // The clock's moment and date text, read once for many tasks made at
    // one moment (a load makes one for every row, whose values it then sets).
    struct Creation {
        DateTime now;
        QString todayText;
        static Creation of(const Clock& clock) { return {clock.now(), clock.todayText()}; }
    };
    clsTask(const Clock& clock, const Creation& creation,
            std::shared_ptr<TaskStore> store = nullptr, MessageBoxes* boxes = nullptr);

    std::int16_t ID = 0;

    // Writes the eight settings to the row whose ID equals this task's ID,
    // the repeat rule and the options to their own tables (TaskStore::update),
    // in one transaction; reports a failure in its error box. A task made without a store saves
    // nothing.
    void Save();
    // Copies the eight settings, the repeat rule, the options and the held
    // program of source, read through its readers; ID stays.
    void CopyInfoFrom(clsTask& source);

    // The task's own choices (pause, skip, warning ahead, sound), read with
    // the task and saved with it; the default for a task without any.
    const TaskOptions& OPTIONS() const { return options_; }
    void OPTIONS(const TaskOptions& v) {
        options_ = v;
        aheadMinutes_ = v.aheadMinutes;
        warningCursor_.valid = false;
    }
    // The options' warning ahead, kept beside what the minute check reads of
    // every task.
    std::int16_t aheadMinutes() const { return aheadMinutes_; }

    void TYPE_(std::int16_t v) {
        type_ = v;
        restartCursors();
    }
    std::int16_t TYPE_() {
        if (type_ > TypeFromDate) type_ = TypeFromDate;
        return type_;
    }
    void DATE_(const QString& v);
    QString DATE_();
    void TIME_(const QString& v);
    QString TIME_();
    void CYCL_(std::int16_t v) {
        cycl_ = v;
        restartCursors();
    }
    std::int16_t CYCL_() {
        if (cycl_ > 1 || cycl_ < 0) cycl_ = CyclePeriodic;
        return cycl_;
    }
    void FREQ_(std::int16_t v) {
        freq_ = v;
        restartCursors();
    }
    std::int16_t FREQ_() {
        if (freq_ < 0) freq_ = 0;
        if (CYCL_() > 0) freq_ = 0;
        return freq_;
    }
    void WDAY_(std::int16_t v) {
        wday_ = v;
        warningCursor_.valid = false;
    }
    std::int16_t WDAY_() {
        if (TYPE_() != TypeOnWeekday) wday_ = 0;
        return wday_;
    }
    // The weekday name; throws the out-of-range error (9) for a weekday outside 0..7.
    QString WDAYasString();
    void TEXT_(const QString& v) { text_ = v; }
    const QString& TEXT_() const { return text_; }
    void RUNA_(const QString& v) { runa_ = v; }
    const QString& RUNA_() const { return runa_; }

    // A program that came with the task from the calendar server and that
    // this machine has not allowed: the task's own program line stays empty
    // and nothing starts it. Read with the task from the sync's table (only
    // while RUNA_ is empty there); empty for none. Never saved from here:
    // allowHeldProgram puts it into RUNA_, and saving a task whose RUNA_ is
    // that program ends the hold in the file (TaskStore::update).
    const QString& heldProgram() const {
        static const QString none;
        return heldProgram_ ? *heldProgram_ : none;
    }
    void heldProgram(const QString& v) {
        if (v.isEmpty())
            heldProgram_.reset();
        else
            heldProgram_ = std::make_unique<QString>(v);
    }
    void allowHeldProgram() {
        if (!heldProgram_) return;
        runa_ = *heldProgram_;
        heldProgram_.reset();
    }

    // The repeat rule: an RFC 5545 RRULE text ("FREQ=MONTHLY;BYMONTHDAY=-1",
    // "" for none) and its exception dates' text (parseExceptionDates' form,
    // "20270308,20270501"), kept in a table of their own keyed by the ID.
    // Only a from-date task (TYPE_ 3) has a rule: its date and time are the
    // rule's first occurrence (RepeatRule). The readers bring them into line
    // like the others: a task of another type has neither, and a rule's
    // exception dates go with it. The writers keep any text; the rule is read
    // (by libical) once, when written.
    void RULE_(const QString& v);
    QString RULE_();
    void EXDATE_(const QString& v);
    QString EXDATE_();
    // Both at once, read once.
    void setRule(const QString& rule, const QString& exceptionDates);
    // Whether the task repeats by its rule: TYPE_ 3 and a rule text, which
    // may be one that cannot be read (then it never fires).
    bool hasRule() {
        if (!rule_) return false;
        if (TYPE_() == TypeFromDate) return true;
        rule_.reset();
        return false;
    }
    // The rule as read, when hasRule().
    const RepeatRule* repeatRule() { return hasRule() ? &rule_->rule : nullptr; }

    // What the date parser gives for the text the DATE_ reader returns, and
    // the same for TIME_ (which always parses): the readers' corrections are
    // made as by the readers themselves, but the texts were parsed once, when
    // written, so these cost no parsing, no text copy and no allocation.
    std::optional<DateTime> parsedDATE_() {
        const std::int16_t t = TYPE_();
        // An on-date or from-date task whose text was accepted (or is empty)
        // needs no correction: the common case, kept inline for the check.
        if ((t == TypeOnDate || t == TypeFromDate) && (dateValue_ || date_.isEmpty()))
            return dateValue_;
        return correctedDate();
    }
    DateTime parsedTIME_() {
        if (!timeValue_) {
            time_ = QStringLiteral("00:00");
            timeValue_ = DateTime();
        }
        return *timeValue_;
    }

    const Clock& clock() const { return *clock_; }

    // The minute check's note of a rule task's next firing (its own use
    // only; nothing when the task has no rule). Every writer of the rule,
    // the type, the date, the time, the repeat mode or the interval starts
    // it afresh (valid false).
    struct RuleCursor {
        bool valid = false;
        // The first firing at or after minute `from` is at minute `at`
        // (minutes since day zero); none when `never` (also for a rule that
        // cannot be read).
        bool never = false;
        // The unreadable rule has been reported.
        bool reported = false;
        std::int64_t from = 0;
        std::int64_t at = 0;
        // The check's minute whose catch-up fired the task.
        std::int64_t caughtUpAt = -1;
    };
    RuleCursor* ruleCursor() { return hasRule() ? &rule_->cursor : nullptr; }

    // The minute check's note of the task's next firing for its warning
    // ahead (its own use only): the first firing its options let happen
    // (nextFiring) at or after minute `from` is at minute `at`, none when
    // `never`. Every writer of the schedule, the rule or the options starts
    // it afresh (valid false).
    struct FiringCursor {
        bool valid = false;
        bool never = false;
        std::int64_t from = 0;
        std::int64_t at = 0;
    };
    FiringCursor& warningCursor() { return warningCursor_; }

  private:
    void restartCursors() {
        if (rule_) rule_->cursor.valid = false;
        warningCursor_.valid = false;
    }
    // The DATE_ reader's corrections; the value of the corrected text.
    std::optional<DateTime> correctedDate();

    // What the minute check reads of every task comes first, so that a check
    // touches one cache line of a task that is not due.
    const Clock* clock_;
    std::int16_t type_ = 0;
    std::int16_t cycl_ = 0;
    std::int16_t freq_ = 0;
    std::int16_t wday_ = 0;
    std::int16_t aheadMinutes_ = 0;
    // The repeat rule, read, and the check's cursor; nothing without a rule.
    struct RuleState {
        RepeatRule rule;
        RuleCursor cursor;
    };
    std::unique_ptr<RuleState> rule_;
    // The parser's value of date_ and time_ (nothing when it does not accept
    // the text), kept in step by every assignment of date_ and time_.
    std::optional<DateTime> dateValue_;
    std::optional<DateTime> timeValue_;
    QString date_;
    QString time_;
    QString text_;
    QString runa_;
    // Rare (a task from the server): a pointer, not a text, in every task.
    std::unique_ptr<QString> heldProgram_;
    TaskOptions options_;
    FiringCursor warningCursor_;
    std::shared_ptr<TaskStore> store_;
    MessageBoxes* boxes_;
};

}  // namespace velmora
