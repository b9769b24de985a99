// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/clstask.h"

#include "platform/apperror.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/messageboxes.h"
#include "tasks/taskstore.h"
#include "tasks/weekdaynames.h"

#include <utility>

namespace velmora {

clsTask::clsTask(const Clock& clock, std::shared_ptr<TaskStore> store, MessageBoxes* boxes)
    : clsTask(clock, Creation::of(clock), std::move(store), boxes) {}

clsTask::clsTask(const Clock& clock, const Creation& creation, std::shared_ptr<TaskStore> store,
                 MessageBoxes* boxes)
    : clock_(&clock), store_(std::move(store)), boxes_(boxes) {
    const DateTime now = creation.now;
    TYPE_(TypeFromDate);
    // The writers' parse of these two texts is known: today, and the hour
    // and minute now (the store makes a task for every row it reads).
    date_ = creation.todayText;
    dateValue_ = now.datePart();
    time_ = sharedClockText(now.hour(), now.minute());
    timeValue_ = DateTime::fromTime(now.hour(), now.minute(), 0);
    CYCL_(CyclePeriodic);
    FREQ_(5);
    WDAY_(0);
    TEXT_(QString());
    RUNA_(QString());
}

void clsTask::Save() {
    if (!store_ || !boxes_) return;
    reportingErrors(*boxes_, [&] { store_->update(*this); });
}

void clsTask::CopyInfoFrom(clsTask& source) {
    TYPE_(source.TYPE_());
    DATE_(source.DATE_());
    TIME_(source.TIME_());
    CYCL_(source.CYCL_());
    FREQ_(source.FREQ_());
    WDAY_(source.WDAY_());
    TEXT_(source.TEXT_());
    RUNA_(source.RUNA_());
    heldProgram(source.heldProgram());
    setRule(source.RULE_(), source.EXDATE_());
    OPTIONS(source.OPTIONS());
}

void clsTask::RULE_(const QString& v) {
    setRule(v, rule_ ? rule_->rule.exceptionDatesText() : QString());
}

QString clsTask::RULE_() {
    return hasRule() ? rule_->rule.text() : QString();
}

void clsTask::EXDATE_(const QString& v) {
    // Exception dates without a rule are nothing to keep.
    if (rule_) setRule(rule_->rule.text(), v);
}

QString clsTask::EXDATE_() {
    return hasRule() ? rule_->rule.exceptionDatesText() : QString();
}

void clsTask::setRule(const QString& rule, const QString& exceptionDates) {
    warningCursor_.valid = false;
    if (rule.isEmpty()) {
        rule_.reset();
        return;
    }
    rule_ = std::make_unique<RuleState>(RuleState{RepeatRule::read(rule, exceptionDates), {}});
}

void clsTask::DATE_(const QString& v) {
    restartCursors();
    date_ = v;
    dateValue_ = parseDateText(date_);
}

void clsTask::TIME_(const QString& v) {
    restartCursors();
    time_ = v;
    timeValue_ = parseDateText(time_);
}

QString clsTask::DATE_() {
    (void)correctedDate();
    return date_;
}

std::optional<DateTime> clsTask::correctedDate() {
    // The empty text is not accepted either, so a value means "accepted".
    if (!date_.isEmpty() && !dateValue_) date_ = QString();
    const std::int16_t t = TYPE_();
    if (t != TypeFromDate && t != TypeOnDate) {
        date_ = QString();
        dateValue_.reset();
    }
    if (TYPE_() == TypeDaily) {
        // A shared copy of the day's text: no allocation when nothing changed.
        date_ = clock_->todayText();
        dateValue_ = clock_->today();
    }
    return dateValue_;
}

QString clsTask::TIME_() {
    (void)parsedTIME_();
    return time_;
}

QString clsTask::WDAYasString() {
    const std::int16_t w = WDAY_();
    if (w < 0 || w > 7) throw AppError::indexOutOfRange();
    return WeekdayNames[static_cast<std::size_t>(w)];
}

}  // namespace velmora
