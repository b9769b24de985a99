// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/taskid.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <optional>

namespace velmora {
namespace {

// An ID from a command or a request picks the task that is removed or
// paused: anything but the plain number is refused, never read in part.
TEST(TaskId, OnlyThePlainNumberWithinSixteenBits) {
    const struct {
        QByteArray text;
        std::optional<std::int16_t> id;
    } cases[] = {
        {"7", 7},
        {"0", 0},
        {"-5", -5},
        {"32767", 32767},
        {"-32768", -32768},
        {"32768", std::nullopt},
        {"-32769", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+7", std::nullopt},
        {" 7", std::nullopt},
        {"7 ", std::nullopt},
        {"7\n", std::nullopt},
        {QByteArray("7\0", 2), std::nullopt},
        {"1e2", std::nullopt},
        {"0x10", std::nullopt},
        {"--7", std::nullopt},
        {"\xd9\xa3", std::nullopt},  // an Arabic-Indic three
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(parseTaskId(c.text), c.id);
    }
}

}  // namespace
}  // namespace velmora
