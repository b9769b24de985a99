// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray/trayiconandballoon.h"

#include "fakenotificationarea.h"
#include "platform/apperror.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

namespace velmora {
namespace {

using testing::RecordingNotificationArea;

// Checks the 952-byte records that TrayIconAndBalloon sends to the notification area, and how it
// decodes callback positions into event numbers. The recording area logs the calls, and the small
// helpers read numbers and text fields out of the logged bytes. What one call writes stays in the
// tray's record for the next, so the expected bytes depend on the calls made before. Tests that
// choose a shell version set it before the first Add, since the announced size is then kept.
std::int32_t le32(const NotifyIconRecord& r, int at) {
    // Each byte is widened to unsigned before its shift, so a high top byte cannot overflow a
    // signed int. Bytes B8 03 00 00 give 0x3B8, which is 952.
    return static_cast<std::int32_t>(std::uint32_t{r[at]} | std::uint32_t{r[at + 1]} << 8 |
                                     std::uint32_t{r[at + 2]} << 16 |
                                     std::uint32_t{r[at + 3]} << 24);
}

// The bytes of a text field of chars UTF-16 units: the text, one zero, blanks
// to the field's end, each unit little-endian.
std::string field(const std::u16string& text, std::size_t chars) {
    std::u16string units = text;
    units.push_back(u'\0');
    // For "Velmora" in 128 units this gives 7 letters, the zero and 120 blanks. resize also cuts,
    // so the text may have at most chars - 1 units or the zero is lost.
    units.resize(chars, u' ');
    std::string f;
    for (const char16_t u : units) {
        f.push_back(static_cast<char>(u & 0xFF));
        f.push_back(static_cast<char>(u >> 8));
    }
    return f;
}

std::string bytesAt(const NotifyIconRecord& r, int at, int length) {
    return std::string(reinterpret_cast<const char*>(r.data() + at),
                       static_cast<std::size_t>(length));
}

bool zeroAt(const NotifyIconRecord& r, int at, int length) {
    for (int i = at; i < at + length; ++i)
        if (r[i] != 0) return false;
    return true;
}

class TrayTest : public ::testing::Test {
  protected:
    RecordingNotificationArea area;
    float twips = 15.0f;
    // The lambda reads twips at each call, so a test can change the scale after the tray is built.
    TrayIconAndBalloon tray{area, [this] { return twips; }};

    void setUpIcon() {
        tray.hwnd(0x1234);
        tray.Icon(0x700);
        tray.ToolTipText(QStringLiteral("Velmora"));
    }
    // Needs at least one recorded call. Tests that compare records across calls take a copy first.
    const NotifyIconRecord& lastRecord() const { return area.calls.back().record; }
};

TEST_F(TrayTest, AddSendsAddThenSetVersionWithTheMembersOfTheTable) {
    setUpIcon();
    tray.Add();
    const auto calls = area.notifyCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].message, 0);  // NIM_ADD
    EXPECT_EQ(calls[1].message, 4);  // NIM_SETVERSION
    EXPECT_EQ(calls[0].record, calls[1].record);

    const NotifyIconRecord& r = calls[0].record;
    ASSERT_EQ(r.size(), 952u);
    EXPECT_EQ(le32(r, 0), 952);
    EXPECT_EQ(le32(r, 4), 0x1234);
    // The icon's id repeats the window handle, so changing hwnd changes which icon a record names.
    EXPECT_EQ(le32(r, 8), 0x1234);
    // The flags add up: 1 for the callback message, 2 for the icon, 4 for the tip.
    EXPECT_EQ(le32(r, 12), 7);
    EXPECT_EQ(le32(r, 16), 516);
    EXPECT_EQ(le32(r, 20), 0x700);
    EXPECT_EQ(bytesAt(r, 24, 256), field(u"Velmora", 128));
    EXPECT_EQ(le32(r, 800), 3);
    // Never written by Add: the states, the balloon members, the GUID.
    EXPECT_TRUE(zeroAt(r, 280, 8));
    EXPECT_TRUE(zeroAt(r, 288, 512));
    // Title, balloon flags and GUID: 804 + 148 = 952, the end of the record.
    EXPECT_TRUE(zeroAt(r, 804, 128 + 4 + 16));
}

TEST_F(TrayTest, ModifySends952IconAndTipAndLeavesTheWindowMembers) {
    area.shellMajor = 4;  // Add announces 152
    setUpIcon();
    tray.Add();
    tray.hwnd(0x9999);
    tray.Icon(0x701);
    tray.ToolTipText(QStringLiteral("Другой"));
    tray.Modify();
    const NotifyIconRecord& r = lastRecord();
    EXPECT_EQ(area.calls.back().message, 1);  // NIM_MODIFY
    // Modify writes the full size over the 152 left by Add.
    EXPECT_EQ(le32(r, 0), 952);
    // hwnd is 0x9999 by now, but the record must go on naming the icon that Add created.
    EXPECT_EQ(le32(r, 4), 0x1234);
    EXPECT_EQ(le32(r, 8), 0x1234);
    // Icon 2 and tip 4, without the callback bit; the callback message below keeps its value from
    // Add.
    EXPECT_EQ(le32(r, 12), 6);
    EXPECT_EQ(le32(r, 16), 516);
    EXPECT_EQ(le32(r, 20), 0x701);
    EXPECT_EQ(bytesAt(r, 24, 256), field(u"Другой", 128));
    EXPECT_EQ(le32(r, 800), 3);
}

TEST_F(TrayTest, DisplayBalloonWritesOnlyTheBalloonMembersAndTheWindow) {
    setUpIcon();
    tray.Add();
    const NotifyIconRecord before = lastRecord();
    tray.hwnd(0x4321);
    tray.DisplayBalloon(QStringLiteral("Velmora"), QStringLiteral("Обед\r\nЗвонок\r\n"), 1);
    const NotifyIconRecord& r = lastRecord();
    EXPECT_EQ(area.calls.back().message, 1);
    EXPECT_EQ(le32(r, 0), 952);
    // Unlike Modify, DisplayBalloon takes the current hwnd for both handle and id.
    EXPECT_EQ(le32(r, 4), 0x4321);
    EXPECT_EQ(le32(r, 8), 0x4321);
    // The balloon flag alone, so the icon and tip still in the record are not marked as changed.
    EXPECT_EQ(le32(r, 12), 16);
    EXPECT_EQ(bytesAt(r, 288, 512), field(u"Обед\r\nЗвонок\r\n", 256));
    EXPECT_EQ(bytesAt(r, 804, 128), field(u"Velmora", 64));
    EXPECT_EQ(le32(r, 932), 1);
    // Sent again unchanged, but not flagged.
    EXPECT_EQ(bytesAt(r, 16, 8 + 256), bytesAt(before, 16, 8 + 256));
    EXPECT_EQ(le32(r, 800), 3);
    EXPECT_TRUE(zeroAt(r, 936, 16));

    // An empty text is still sent under the balloon flag. Its field must be a zero and 255 blanks,
    // with nothing left of the earlier message.
    tray.DisplayBalloon(QStringLiteral("Velmora"), QString(), 1);
    EXPECT_EQ(le32(lastRecord(), 12), 16);
    EXPECT_EQ(bytesAt(lastRecord(), 288, 512), field(u"", 256));
}

TEST_F(TrayTest, DeleteNamesTheIconTheLastCallWroteWhateverHwndHoldsNow) {
    // Version 5 makes Add and DisplayBalloon announce 936, so the size that Delete writes is
    // visible as a change.
    area.shellMajor = 5;
    setUpIcon();
    tray.Add();
    tray.hwnd(0x4321);
    tray.DisplayBalloon(QStringLiteral("Velmora"), QStringLiteral("x"), 1);
    const NotifyIconRecord before = lastRecord();
    tray.hwnd(0x5555);
    tray.Delete();
    EXPECT_EQ(area.calls.back().message, 2);  // NIM_DELETE
    NotifyIconRecord expected = before;
    // 952 is 0x3B8: low byte B8, high byte 03. These size bytes are the one difference allowed
    // from the balloon's record; hwnd's 0x5555 must not appear.
    expected[0] = 952 & 0xFF;
    expected[1] = 952 >> 8;
    EXPECT_EQ(lastRecord(), expected);
    EXPECT_EQ(le32(lastRecord(), 4), 0x4321);
}

TEST_F(TrayTest, TextsTravelAsUtf16CutToTheirLimitsWithoutPartingASurrogatePair) {
    setUpIcon();
    const std::u16string cake = u"\U0001F382";  // two units
    struct Case {
        std::u16string tip;
        std::u16string sent;
    };
    // The tip stops at 63 units although its field has room for 128. With its zero it takes 128
    // bytes from offset 24 and so ends at 152, the smallest size announced.
    const Case cases[] = {
        {std::u16string(100, u'a'), std::u16string(63, u'a')},
        {std::u16string(63, u'b'), std::u16string(63, u'b')},
        {std::u16string(), std::u16string()},
        // Every character as it is: emoji, Latin, Cyrillic, a combining mark.
        {cake + u" День рождения Маши, Café, e\u0301",
         cake + u" День рождения Маши, Café, e\u0301"},
        // A pair on units 63 and 64 is left out whole; one ending at 63 stays.
        {std::u16string(62, u'c') + cake, std::u16string(62, u'c')},
        {std::u16string(61, u'd') + cake + u"e", std::u16string(61, u'd') + cake},
    };
    for (const Case& c : cases) {
        const QString tip = QString::fromStdU16String(c.tip);
        SCOPED_TRACE(tip.toStdString());
        tray.ToolTipText(tip);
        tray.Add();
        // The whole field is compared, so the empty tip also shows that nothing remains of the 63
        // letters sent before it.
        EXPECT_EQ(bytesAt(lastRecord(), 24, 256), field(c.sent, 128));
    }

    // The title at 63 units and the text at 255, also at a pair.
    tray.DisplayBalloon(QString::fromStdU16String(std::u16string(62, u't') + cake),
                        QString::fromStdU16String(std::u16string(254, u'x') + cake), 1);
    EXPECT_EQ(bytesAt(lastRecord(), 804, 128), field(std::u16string(62, u't'), 64));
    EXPECT_EQ(bytesAt(lastRecord(), 288, 512), field(std::u16string(254, u'x'), 256));
    // Without a pair at the edge the cut falls exactly on 63 and 255, leaving the last unit of
    // each field for the zero.
    tray.DisplayBalloon(QString(70, QLatin1Char('t')), QString(300, QLatin1Char('x')), 1);
    EXPECT_EQ(bytesAt(lastRecord(), 804, 128), field(std::u16string(63, u't'), 64));
    EXPECT_EQ(bytesAt(lastRecord(), 288, 512), field(std::u16string(255, u'x'), 256));
}

struct SizeCase {
    // Without a value the smallest size is used and no version is read.
    std::optional<std::int16_t> major;
    bool rootReadable;
    // What Add and DisplayBalloon announce; Modify and Delete do not depend on it.
    std::int32_t size;
    int versionReads;
};

class TraySizeTest : public TrayTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(TraySizeTest, AddAndBalloonAnnounceTheSizeOfTheShellVersionModifyAndDelete952) {
    // Both settings must be in place before Add, which needs the size.
    area.shellMajor = GetParam().major;
    area.rootBlockReadable = GetParam().rootReadable;
    setUpIcon();
    tray.Add();
    EXPECT_EQ(le32(area.notifyCalls()[0].record, 0), GetParam().size);
    EXPECT_EQ(le32(area.notifyCalls()[1].record, 0), GetParam().size);
    EXPECT_EQ(area.versionReads, GetParam().versionReads);
    tray.DisplayBalloon(QStringLiteral("Velmora"), QStringLiteral("x"), 1);
    EXPECT_EQ(le32(lastRecord(), 0), GetParam().size);
    tray.Modify();
    EXPECT_EQ(le32(lastRecord(), 0), 952);
    // Modify has just put 952 into the record, so this balloon must write the chosen size back.
    tray.DisplayBalloon(QStringLiteral("Velmora"), QString(), 1);
    EXPECT_EQ(le32(lastRecord(), 0), GetParam().size);
    tray.Delete();
    EXPECT_EQ(le32(lastRecord(), 0), 952);
    // Chosen once for the object's life.
    EXPECT_EQ(area.versionReads, GetParam().versionReads);
}

// Version 6 and up gives 952, 5 gives 936, which ends just before the GUID, and anything lower
// gives 152. One read settles 6 and up; the rest take two. An unreadable root block counts as a
// low version even when the major is 6.
INSTANTIATE_TEST_SUITE_P(ShellVersions, TraySizeTest,
                         ::testing::Values(SizeCase{7, true, 952, 1}, SizeCase{6, true, 952, 1},
                                           SizeCase{5, true, 936, 2}, SizeCase{4, true, 152, 2},
                                           SizeCase{std::nullopt, true, 152, 0},
                                           SizeCase{6, false, 152, 2},
                                           // A negative word is a low version.
                                           SizeCase{-2, true, 152, 2}));

TEST_F(TrayTest, CallEventDecodesTheCallbackPositionIntoTheEventNumber) {
    const std::pair<int, int> table[] = {
        {512, 0}, {513, 1}, {514, 2},  {515, 3},  {516, 4},  {517, 5},  {518, 6},  {519, 7},
        {520, 8}, {521, 9}, {1024, 0}, {1025, 1}, {1026, 2}, {1027, 3}, {1028, 4}, {1029, 5}};
    std::vector<int> raised;
    tray.OnIcon = [&](std::int16_t& b) { raised.push_back(b); };
    for (float t : {15.0f, 7.5f}) {
        twips = t;
        for (auto [m, code] : table) {
            SCOPED_TRACE(::testing::Message() << "t=" << t << " m=" << m);
            raised.clear();
            // The callback arrives as a mouse position in twips: message 517 at 15 twips per pixel
            // is x = 7755, which CallEvent must divide back by the current scale.
            float x = static_cast<float>(m) * t;
            float y = 0.0f;
            tray.CallEvent(x, y);
            ASSERT_EQ(raised.size(), 1u);
            EXPECT_EQ(raised[0], code);
        }
    }
    // The loop leaves the scale at 7.5, so it is set back first.
    twips = 15.0f;
    raised.clear();
    float x = 517.0f * 15.0f;
    // The same x with y = 0 raised event 5 above; a y other than zero must raise nothing.
    float y = 15.0f;
    tray.CallEvent(x, y);
    EXPECT_TRUE(raised.empty());
}

TEST_F(TrayTest, CallEventRoundsHalvesToEvenInBothSteps) {
    struct Case {
        float t, x;
        int code;
    };
    // At t = 1 the position's rounding decides; at t = 30 the quotient's.
    const Case cases[] = {{1.0f, 2.5f, 2},   {1.0f, 3.5f, 4},    {1.0f, 258.5f, 2},
                          {30.0f, 75.0f, 2}, {30.0f, 135.0f, 4}, {30.0f, 45.0f, 2}};
    std::vector<int> raised;
    tray.OnIcon = [&](std::int16_t& b) { raised.push_back(b); };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "t=" << c.t << " x=" << c.x);
        twips = c.t;
        raised.clear();
        float x = c.x;
        float y = 0.0f;
        tray.CallEvent(x, y);
        ASSERT_EQ(raised.size(), 1u);
        EXPECT_EQ(raised[0], c.code);
    }
}

TEST_F(TrayTest, CallEventOutsideTheIntegerRangeIsAnOverflow) {
    // Above 2,147,483,647, the largest 32-bit integer. Divided by 15 it would be 200,000,000 and
    // fit, so it is the position's own conversion that overflows, before the division.
    float x = 3.0e9f;
    float y = 0.0f;
    try {
        tray.CallEvent(x, y);
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), 6);
    }
}

}  // namespace
}  // namespace velmora
