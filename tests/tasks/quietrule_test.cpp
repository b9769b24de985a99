// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/quietrule.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Important or not × quiet or not × sound or not × repeating or not.
TEST(QuietRuleTest, WhatEachReminderDoes) {
    // One row is the four inputs in the order they are passed to reminderWay, then the whole
    // answer expected. The inner braces fill ReminderWay by position, so a change in the order of
    // its fields changes what every row claims.
    struct Row {
        bool important, quiet, sound, repeating;
        ReminderWay way;  // banner, sounded, repeats, held back
    };
    // The rows count upwards in binary, important as the highest digit and repeating as the
    // lowest, so a missing combination shows. Held back is expected just where quiet is true and
    // important is false, and then nothing else is. An important reminder gets the same answer in
    // quiet as outside it.
    const Row rows[] = {
        {false, false, false, false, {true, false, false, false}},
        {false, false, true, false, {true, true, false, false}},
        {false, false, false, true, {true, false, true, false}},
        {false, false, true, true, {true, true, true, false}},
        {false, true, false, false, {false, false, false, true}},
        {false, true, true, false, {false, false, false, true}},
        {false, true, false, true, {false, false, false, true}},
        {false, true, true, true, {false, false, false, true}},
        {true, false, false, false, {true, false, false, false}},
        {true, false, true, false, {true, true, false, false}},
        {true, false, false, true, {true, false, true, false}},
        {true, false, true, true, {true, true, true, false}},
        {true, true, false, false, {true, false, false, false}},
        {true, true, true, false, {true, true, false, false}},
        {true, true, false, true, {true, false, true, false}},
        {true, true, true, true, {true, true, true, false}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << "important " << r.important << " quiet " << r.quiet
                                          << " sound " << r.sound << " repeating " << r.repeating);
        EXPECT_EQ(reminderWay(r.important, r.quiet, r.sound, r.repeating), r.way);
    }
}

}  // namespace
}  // namespace velmora
