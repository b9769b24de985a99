// SPDX-License-Identifier: GPL-3.0-or-later
#include "hokku/hokkutables.h"

#include <gtest/gtest.h>

#include <QString>

namespace velmora {
namespace {

// The tables are written by hand: their form is checked here.
TEST(HokkuTables, FormOfTheLines) {
    int inner = 0;
    for (std::size_t i = 0; i < HokkuTableSize; ++i) {
        // A failure below would not tell which entry it met, so the index goes into its message.
        SCOPED_TRACE(i);
        const QStringView l = HokkuLines[i];
        EXPECT_GE(l.size(), 18);
        EXPECT_LE(l.size(), 27);
        EXPECT_TRUE(l.back().isLetter()) << l.toString().toStdString();
        // Equal sizes before and after trimming mean no white space at either end, which would
        // show up inside the joined verse.
        EXPECT_EQ(l.trimmed().size(), l.size());
        // A line counts once however many of these marks it holds, so inner is a number of lines,
        // not of marks.
        if (l.contains(u',') || l.contains(u'-') || l.contains(u'!') || l.contains(u'.')) ++inner;
    }
    EXPECT_GT(inner, 0);
    EXPECT_LT(inner, 15);  // a few, not many
    EXPECT_EQ(HokkuLines[0], u"Поднял травинку солдат");
    EXPECT_EQ(HokkuLines[1], u"Ударил в бубен монах");
    EXPECT_EQ(HokkuLines[2], u"Выпил сакэ самурай");
    // Index 84 is the last one: the table holds 85 entries.
    EXPECT_EQ(HokkuLines[84], u"Крестьянин недвижно лежит");
}

TEST(HokkuTables, FormOfTheEndings) {
    int fullStops = 0;
    int questions = 0;
    for (std::size_t i = 0; i < HokkuTableSize; ++i) {
        SCOPED_TRACE(i);
        const QStringView e = HokkuEndings[i];
        EXPECT_GE(e.size(), 17);
        EXPECT_LE(e.size(), 28);
        EXPECT_TRUE(e.back() == u'.' || e.back() == u'?') << e.toString().toStdString();
        fullStops += e.back() == u'.' ? 1 : 0;
        questions += e.back() == u'?' ? 1 : 0;
    }
    // The two counts add up to 85, the whole table, because the loop lets an ending close with
    // nothing but a full stop or a question mark. Changing the closing mark of one ending moves
    // both numbers.
    EXPECT_EQ(fullStops, 76);
    EXPECT_EQ(questions, 9);
    EXPECT_EQ(HokkuEndings[0], u"Справедливости нет.");
    EXPECT_EQ(HokkuEndings[1], u"Нет ничего на земле.");
    EXPECT_EQ(HokkuEndings[4], u"Сколько я буду стареть?");
}

}  // namespace
}  // namespace velmora
