#include "tasks/clstask.h"

#include "platform/apperror.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "tasks/taskstore.h"
#include "tasks/weekdaynames.h"

#include <array>
#include <utility>

namespace velmora {

namespace {

// "HH:MM" for each minute of the day, made once: the store creates a task for
// every row it reads, and these shared copies allocate nothing.
const QString& hourMinuteText(int hour, int minute) {
    static const std::array<QString, 24 * 60> texts = [] {
        std::array<QString, 24 * 60> t;
        for (int i = 0; i < 24 * 60; ++i)
            t[static_cast<std::size_t>(i)] =
                twoDigits(i / 60) + QLatin1Char(':') + twoDigits(i % 60);
        return t;
    }();
    return texts[static_cast<std::size_t>(hour * 60 + minute)];
}

}  // namespace

clsTask::clsTask(const Clock& clock, std::shared_ptr<TaskStore> store)
    : clock_(&clock), store_(std::move(store)) {
    const DateTime now = clock.now();
    TYPE_(TypeFromDate);
    DATE_(clock.todayText());
    TIME_(hourMinuteText(now.hour(), now.minute()));
    CYCL_(CyclePeriodic);
    FREQ_(5);
    WDAY_(0);
    TEXT_(QString());
    RUNA_(QString());
}

void clsTask::Save() {
    if (store_) store_->save(*this);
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
}

std::int16_t clsTask::TYPE_() {
    if (type_ > TypeFromDate) type_ = TypeFromDate;
    return type_;
}

std::int16_t clsTask::CYCL_() {
    if (cycl_ > 1 || cycl_ < 0) cycl_ = CyclePeriodic;
    return cycl_;
}

std::int16_t clsTask::FREQ_() {
    if (freq_ < 0) freq_ = 0;
    if (CYCL_() > 0) freq_ = 0;
    return freq_;
}

std::int16_t clsTask::WDAY_() {
    if (TYPE_() != TypeOnWeekday) wday_ = 0;
    return wday_;
}

QString clsTask::DATE_() {
    if (!date_.isEmpty() && !acceptsDateText(date_)) date_ = QString();
    const std::int16_t t = TYPE_();
    if (t != TypeFromDate && t != TypeOnDate) date_ = QString();
    if (TYPE_() == TypeDaily) {
        // A shared copy of the day's text: no allocation when nothing changed.
        date_ = clock_->todayText();
    }
    return date_;
}

QString clsTask::TIME_() {
    if (!acceptsDateText(time_)) time_ = QString();
    if (time_.isEmpty()) time_ = QStringLiteral("00:00");
    return time_;
}

QString clsTask::WDAYasString() {
    const std::int16_t w = WDAY_();
    if (w < 0 || w > 7) throw AppError::indexOutOfRange();
    return WeekdayNames[static_cast<std::size_t>(w)];
}

}  // namespace velmora
