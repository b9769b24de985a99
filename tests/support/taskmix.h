// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/clock.h"
#include "tasks/clstask.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace velmora::testing {

// A mix of tasks of every schedule type for a check on Monday 17 December
// 2007 at 12:00: every tenth one is a daily task with a message that fires
// (when withFiring), all others are not due (dated tomorrow, another
// weekday, later in the day, starting tomorrow). Every text is a heap
// copy of its own, as the store gives them.
inline QString text(const char* s) {
    return QString::fromUtf8(s);
}

inline std::vector<std::shared_ptr<clsTask>> makeTaskMix(const Clock& clock, int count,
                                                         bool withFiring) {
    std::vector<std::shared_ptr<clsTask>> tasks;
    tasks.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto t = std::make_shared<clsTask>(clock);
        t->CYCL_(i % 3 == 0 ? CycleOnce : CyclePeriodic);
        t->FREQ_(static_cast<std::int16_t>(i % 30));
        t->TEXT_(text("Сообщение задачи"));
        if (withFiring && i % 10 == 0) {
            t->TYPE_(TypeDaily);
            t->TIME_(text("00:00"));
            t->CYCL_(CyclePeriodic);
            t->FREQ_(0);
        } else {
            switch (i % 4) {
                case 0:
                    t->TYPE_(TypeOnDate);
                    t->DATE_(text("18.12.2007"));
                    t->TIME_(text("10:00"));
                    break;
                case 1:
                    t->TYPE_(TypeOnWeekday);
                    t->WDAY_(static_cast<std::int16_t>(2 + i % 6));
                    t->TIME_(text("9:30"));
                    break;
                case 2:
                    t->TYPE_(TypeDaily);
                    t->TIME_(text("23:59"));
                    break;
                default:
                    t->TYPE_(TypeFromDate);
                    t->DATE_(text("18.12.2007"));
                    t->TIME_(text("08:15"));
                    break;
            }
        }
        tasks.push_back(std::move(t));
    }
    return tasks;
}

}  // namespace velmora::testing
