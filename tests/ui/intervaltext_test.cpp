// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/intervaltext.h"

#include <gtest/gtest.h>

#include <QString>

namespace velmora {
namespace {

struct Case {
    const char16_t* text;
    int expected;
};

TEST(IntervalFromText, ReadsTheLeadingNumber) {
    const Case cases[] = {
        // No number at the start reads as 0.
        {u"", 0},
        {u"abc", 0},
        {u"-", 0},
        {u".", 0},
        {u"x5", 0},
        {u"0", 0},
        {u"15", 15},
        {u"-3", -3},
        {u"+7", 7},
        // Blanks, tabs and line feeds are ignored anywhere, a carriage return is not.
        {u"1 5", 15},
        {u" \t1\n2 ", 12},
        {u"- 4", -4},
        {u"1\r5", 1},
        // Reading stops at the first character that cannot continue.
        {u"12abc", 12},
        {u"10,5", 10},
        {u"1.2.3", 1},
        {u"--5", 0},
        // The decimal point is always "."; exponents with their own sign.
        {u".6", 1},
        {u"-.4", 0},
        {u"1e2", 100},
        {u"1E+2", 100},
        {u"15e-1", 2},
        {u"2e", 2},
        {u"2e+", 2},
        {u"1e00000000000000000003", 1000},
        {u"0.00000000000000000000000000000000000000000000000000000001e58", 100},
        // Hexadecimal and octal, either case.
        {u"&H1F", 31},
        {u"&h1f", 31},
        {u"&O17", 15},
        {u"&o 1 7", 15},
        {u"&H", 0},
        {u"&O8", 0},
        {u"&17", 0},
        {u"&H7FFF", 32767},
        {u"-&H1F", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(intervalFromText(QString::fromUtf16(c.text)), c.expected);
    }
}

TEST(IntervalFromText, RoundsHalvesToTheEvenNeighbour) {
    const Case cases[] = {
        {u"2.5", 2},   {u"3.5", 4},   {u"2.51", 3},   {u"0.5", 0},  {u"1.5", 2},
        {u"-2.5", -2}, {u"-3.5", -4}, {u"-0.5", 0},   {u"2.49", 2}, {u"&H10", 16},
        {u"4.5e0", 4}, {u"45e-1", 4}, {u"5.5000", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(intervalFromText(QString::fromUtf16(c.text)), c.expected);
    }
}

// A value that a 16-bit interval cannot hold reads as 0: the dialog then keeps
// OK unavailable instead of failing.
TEST(IntervalFromText, OutOfSixteenBitsReadsZero) {
    const Case cases[] = {
        {u"32767", 32767},
        {u"32767.4", 32767},
        {u"32767.5", 0},
        {u"32768", 0},
        {u"-32768", -32768},
        {u"-32768.5", -32768},
        {u"-32769", 0},
        {u"99999", 0},
        {u"&H8000", 0},
        {u"&HFFFF", 0},
        {u"&HFFFFFFFFFFFFFFFFFFFF1", 0},
        {u"1e400", 0},
        {u"-1e400", 0},
        {u"1e-400", 0},
        {u"1e99999999999999", 0},
        {u"1e-99999999999999", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(intervalFromText(QString::fromUtf16(c.text)), c.expected);
    }
    EXPECT_EQ(intervalFromText(QString(5000, QLatin1Char('9'))), 0);
    EXPECT_EQ(intervalFromText(QString(5000, QLatin1Char('0')) + QStringLiteral("42")), 42);
}

}  // namespace
}  // namespace velmora
