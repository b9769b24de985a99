// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/notify/notifyrequest.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// The record starts zeroed, so a member that a test leaves alone reads as 0 or as an empty text.
// The size goes into cbSize as given, which lets a test announce less than the record really
// holds.
NotifyIconRecord record(std::int32_t size, std::int32_t flags) {
    NotifyIconRecord r{};
    putInt32(r, nid::cbSize, size);
    putInt32(r, nid::hWnd, 0x1234);
    putInt32(r, nid::uID, 0x1234);
    putInt32(r, nid::uFlags, flags);
    putInt32(r, nid::uCallbackMessage, 516);
    putInt32(r, nid::hIcon, 0x700);
    putInt32(r, nid::uTimeoutOrVersion, 3);
    putInt32(r, nid::dwInfoFlags, 1);
    return r;
}

// Passes length - 1 as the last argument, 127 for a tip of 128, so that one character of the field
// is kept for the terminating zero.
void putField(NotifyIconRecord& r, int at, int length, const QString& text) {
    putText(r, at, length, text, length - 1);
}

// Flags 7 set the message, icon and tip bits but not NIF_INFO. The balloon members are decoded all
// the same: the announced size decides whether they are read, not the flag.
TEST(NotifyRequestTest, DecodesTheMembersOfAFullRecord) {
    NotifyIconRecord r = record(952, 7);
    putField(r, nid::szTip, 128, QStringLiteral("Velmora задачи"));
    putField(r, nid::szInfo, 256, QStringLiteral("🎂 Обед\r\nЗвонок, Café\r\n"));
    putField(r, nid::szInfoTitle, 64, QStringLiteral("Velmora"));

    const NotifyRequest q = decodeNotifyRequest(nid::NIM_ADD, r);
    EXPECT_EQ(q.kind, NotifyRequest::Kind::Add);
    EXPECT_EQ(q.size, 952);
    EXPECT_EQ(q.hwnd, 0x1234);
    EXPECT_EQ(q.id, 0x1234);
    EXPECT_TRUE(q.sets(nid::NIF_MESSAGE) && q.sets(nid::NIF_ICON) && q.sets(nid::NIF_TIP));
    EXPECT_FALSE(q.sets(nid::NIF_INFO));
    EXPECT_EQ(q.callbackMessage, 516);
    EXPECT_EQ(q.icon, 0x700);
    EXPECT_EQ(q.tip, QStringLiteral("Velmora задачи"));
    EXPECT_TRUE(q.hasBalloonMembers);
    EXPECT_EQ(q.info, QStringLiteral("🎂 Обед\r\nЗвонок, Café\r\n"));
    // info keeps the CR LF pairs as they were sent, while infoLines gives each as a single LF.
    EXPECT_EQ(q.infoLines(), QStringLiteral("🎂 Обед\nЗвонок, Café\n"));
    EXPECT_EQ(q.infoTitle, QStringLiteral("Velmora"));
    EXPECT_EQ(q.infoFlags, 1);
    EXPECT_EQ(q.version, 3);
}

TEST(NotifyRequestTest, ReadsOnlyWhatTheAnnouncedSizeCovers) {
    NotifyIconRecord r = record(152, 7);
    // A tip without its zero inside the first 64 characters.
    putField(r, nid::szTip, 128, QString(80, QLatin1Char('a')));
    putField(r, nid::szInfo, 256, QStringLiteral("never read"));
    const NotifyRequest q = decodeNotifyRequest(nid::NIM_MODIFY, r);
    EXPECT_EQ(q.kind, NotifyRequest::Kind::Modify);
    EXPECT_EQ(q.tip, QString(64, QLatin1Char('a')));
    EXPECT_FALSE(q.hasBalloonMembers);
    EXPECT_TRUE(q.info.isEmpty());

    // Only the announced size changes. The same bytes now give all 80 characters of the tip and
    // the balloon text.
    putInt32(r, nid::cbSize, 936);
    EXPECT_EQ(decodeNotifyRequest(nid::NIM_MODIFY, r).tip, QString(80, QLatin1Char('a')));
    EXPECT_EQ(decodeNotifyRequest(nid::NIM_MODIFY, r).info, QStringLiteral("never read"));
}

TEST(NotifyRequestTest, EmptyBalloonTextAndTheRequestKinds) {
    NotifyIconRecord r = record(952, 16);
    putField(r, nid::szInfo, 256, QString());
    const NotifyRequest q = decodeNotifyRequest(nid::NIM_MODIFY, r);
    // A set flag with an empty text is a request of its own, so the flag must survive decoding.
    EXPECT_TRUE(q.sets(nid::NIF_INFO));
    EXPECT_TRUE(q.info.isEmpty());

    EXPECT_EQ(decodeNotifyRequest(nid::NIM_DELETE, r).kind, NotifyRequest::Kind::Delete);
    EXPECT_EQ(decodeNotifyRequest(nid::NIM_SETVERSION, r).kind, NotifyRequest::Kind::SetVersion);
    EXPECT_EQ(decodeNotifyRequest(3, r).kind, NotifyRequest::Kind::Invalid);
    // One byte less than the 152 accepted above makes even NIM_ADD invalid.
    putInt32(r, nid::cbSize, 151);
    EXPECT_EQ(decodeNotifyRequest(nid::NIM_ADD, r).kind, NotifyRequest::Kind::Invalid);
}

}  // namespace
}  // namespace velmora
