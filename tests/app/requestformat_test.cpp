// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/requestformat.h"

#include "qtprinters.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// What --add sends is what the running program adds: every setting crosses
// the socket unchanged, texts with quotes, line breaks and Cyrillic too.
TEST(RequestFormat, AnAddRequestCrossesTheSocketWhole) {
    AddRequest full;
    full.type = TypeFromDate;
    full.date = QStringLiteral("31.01.2027");
    full.time = QStringLiteral("10:00");
    full.every = 30;
    full.weekday = 5;
    // The message holds a quote, a backslash and a CR LF pair, the characters that would end a
    // JSON string or the request line early if they were sent unescaped.
    full.message = QStringLiteral("Счётчики \"воды\"\r\nи света\\");
    full.run = QStringLiteral("notify-send 'a b'");
    full.rule = QStringLiteral("FREQ=MONTHLY;BYMONTHDAY=-1");
    full.exceptions = QStringLiteral("20270228");
    full.ahead = 15;
    full.sound = true;
    full.wake = true;
    full.important = true;
    full.untilDone = 5;
    // The default request goes through as well, so fields nobody set must also read back equal.
    for (const AddRequest& r : {full, AddRequest{}}) {
        const QByteArray line = addRequestLine(r);
        // This has to stop the test on failure, because mid(4) below cuts off exactly the four
        // characters of "add " and hands the parser the rest.
        ASSERT_TRUE(line.startsWith("add ")) << line.toStdString();
        EXPECT_FALSE(line.contains('\n')) << "one request, one line";
        const std::optional<AddRequest> back = parseAddRequest(line.mid(4));
        ASSERT_TRUE(back) << line.toStdString();
        EXPECT_EQ(*back, r) << line.toStdString();
    }
    // A negative ID keeps its sign.
    EXPECT_EQ(removeRequestLine(-7), QByteArray("remove -7"));
    EXPECT_EQ(choiceRequestLine(TaskChoice::Skip, 12), QByteArray("skip 12"));
}

// A bad request yields no value at all, not one partly filled with defaults: broken JSON, a top
// level that is not an object, or a field of the wrong kind or range. For example, 1.5 for "every"
// is refused, not cut to 1.
TEST(RequestFormat, MalformedAddRequestsAreRefused) {
    for (const char* json : {"", "{", "[]", "null", "{\"type\":\"x\"}", "{\"type\":99999}",
                             "{\"every\":1.5}", "{\"message\":7}"}) {
        SCOPED_TRACE(json);
        EXPECT_EQ(parseAddRequest(QByteArray(json)), std::nullopt);
    }
}

TEST(RequestFormat, TheFirstMinuteAnswerReadsBack) {
    const DateTime minute = DateTime::fromParts(2027, 3, 28, 3, 0, 0);
    EXPECT_EQ(parseFirstMinuteAnswer(firstMinuteAnswer(minute)), minute);
    // Refused shapes include a missing or non-numeric value, "ok" that is not the first word, and
    // a second number after the first.
    for (const char* answer : {"", "ok", "ok x", "error ok 5", "ok 5 6", "OK 60"}) {
        SCOPED_TRACE(answer);
        EXPECT_EQ(parseFirstMinuteAnswer(QByteArray(answer)), std::nullopt);
    }
}

}  // namespace
}  // namespace velmora
