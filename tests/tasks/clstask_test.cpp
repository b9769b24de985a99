// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/clstask.h"

#include "fakes.h"
#include "platform/apperror.h"
#include "qtprinters.h"
#include "tasks/weekdaynames.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::ManualClock;

// Checks the properties of a single clsTask, with no store behind it. The tests write raw values
// through the setters and compare what the readers give back, which can depend on the task's type,
// its cycle or the clock. A correction made while reading is kept in the task, so the order of
// writes and reads within a test matters. The fixture fills the weekday names first and holds a
// clock that stands still until a test moves it.
class Task : public ::testing::Test {
  protected:
    Task() { fillWeekdayNames(); }
    ManualClock clock;  // 17.12.2007 09:05:40
};

TEST_F(Task, CreationValues) {
    clsTask t(clock);
    EXPECT_EQ(t.ID, 0);
    EXPECT_EQ(t.TYPE_(), 3);
    EXPECT_EQ(t.DATE_(), "17.12.2007");
    EXPECT_EQ(t.TIME_(), "09:05");
    EXPECT_EQ(t.CYCL_(), 0);
    EXPECT_EQ(t.FREQ_(), 5);
    EXPECT_EQ(t.WDAY_(), 0);
    EXPECT_EQ(t.WDAYasString(), "");
    EXPECT_EQ(t.TEXT_(), "");
    EXPECT_EQ(t.RUNA_(), "");

    const struct {
        DateTime at;
        const char* time;
    } times[] = {{DateTime::fromParts(2007, 12, 17, 0, 0, 0), "00:00"},
                 {DateTime::fromParts(2007, 12, 17, 23, 59, 59), "23:59"},
                 {DateTime::fromParts(2007, 12, 17, 10, 0, 0), "10:00"}};
    for (const auto& c : times) {
        // The 999 milliseconds show that the time is cut and not rounded: 23:59:59.999 still reads
        // 23:59.
        clock.set(c.at, 999);
        EXPECT_EQ(clsTask(clock).TIME_(), c.time);
    }
}

TEST_F(Task, TypeCycleAndIntervalReaders) {
    clsTask t(clock);
    const struct {
        std::int16_t written;
        std::int16_t type;
        std::int16_t cycl;
    } cases[] = {{7, 3, 0}, {32767, 3, 0}, {3, 3, 0},          {-1, -1, 0},
                 {2, 2, 0}, {1, 1, 1},     {-32768, -32768, 0}};
    // The same number goes into both properties. A type above 3 reads as 3 while a negative one
    // passes unchanged; a cycle reads as 0 unless it is 1. So 7 gives type 3 and cycle 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        t.TYPE_(c.written);
        EXPECT_EQ(t.TYPE_(), c.type);
        EXPECT_EQ(t.TYPE_(), c.type);  // the correction was stored
        t.CYCL_(c.written);
        EXPECT_EQ(t.CYCL_(), c.cycl);
    }

    t.CYCL_(0);
    t.FREQ_(-5);
    EXPECT_EQ(t.FREQ_(), 0);
    t.FREQ_(10);
    EXPECT_EQ(t.FREQ_(), 10);
    t.CYCL_(1);
    EXPECT_EQ(t.FREQ_(), 0);
    t.CYCL_(0);
    EXPECT_EQ(t.FREQ_(), 0);  // zeroed for good
    t.FREQ_(10);
    t.CYCL_(2);  // reads 0: periodic keeps the interval
    EXPECT_EQ(t.FREQ_(), 10);
}

TEST_F(Task, WeekdayReaderAndName) {
    clsTask t(clock);
    t.WDAY_(3);
    t.TYPE_(2);
    EXPECT_EQ(t.WDAY_(), 0);
    t.TYPE_(1);
    EXPECT_EQ(t.WDAY_(), 0);  // zeroed for good

    const char* names[] = {"",        "Понедельник", "Вторник", "Среда",
                           "Четверг", "Пятница",     "Суббота", "Воскресенье"};
    for (std::int16_t w = 0; w <= 7; ++w) {
        t.WDAY_(w);
        EXPECT_EQ(t.WDAY_(), w);
        EXPECT_EQ(t.WDAYasString(), names[w]);
    }
    // The reader does not check the range, so these come back as written. The name lookup is what
    // raises the error for a number outside 0 to 7.
    for (std::int16_t w : {std::int16_t{9}, std::int16_t{-1}, std::int16_t{8}}) {
        SCOPED_TRACE(w);
        t.WDAY_(w);
        EXPECT_EQ(t.WDAY_(), w);
        try {
            t.WDAYasString();
            // Reached only when the call above did not throw, so a missing error fails the test
            // just as a wrong number does.
            ADD_FAILURE() << "no error";
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), errnum::IndexOutOfRange);
        }
    }
}

TEST_F(Task, DateReaderByType) {
    const struct {
        std::int16_t type;
        const char* written;
        const char* read;
    } cases[] = {
        {0, "abc", ""},
        {0, "1.2.03", "1.2.03"},  // kept as written
        {0, "05.06.2008", "05.06.2008"},
        {0, "9:30", "9:30"},  // a time passes the parser
        {0, "", ""},
        {0, "31.02.2008", ""},
        {3, "05.06.2008 10:00", "05.06.2008 10:00"},
        {3, "abc", ""},
        {1, "05.06.2008", ""},
        {-1, "05.06.2008", ""},
        {2, "abc", "17.12.2007"},
        {2, "", "17.12.2007"},
        {2, "05.06.2008", "17.12.2007"},
        {9, "05.06.2008", "05.06.2008"},  // read as type 3
    };
    // Types 0 and 3 keep a text that parses and blank one that does not, such as 31.02.2008, which
    // names no real day. Types 1 and -1 give up even a good date, and type 2 answers with the
    // clock's date.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.written);
        clsTask t(clock);
        t.TYPE_(c.type);
        t.DATE_(QString::fromUtf8(c.written));
        EXPECT_EQ(t.DATE_(), c.read);
        // The value parsed when written is the parse of what the reader gives.
        EXPECT_EQ(t.parsedDATE_(), parseDateText(QString::fromUtf8(c.read)));
    }

    clsTask daily(clock);
    daily.TYPE_(2);
    EXPECT_EQ(daily.DATE_(), "17.12.2007");
    // The day changes while the task lives. The 18th is read through the text and the 19th through
    // the parsed value first, so neither may answer from an earlier day.
    clock.set(DateTime::fromParts(2007, 12, 18, 0, 0, 1));
    EXPECT_EQ(daily.DATE_(), "18.12.2007");
    clock.set(DateTime::fromParts(2007, 12, 19, 0, 0, 1));
    EXPECT_EQ(daily.parsedDATE_(), DateTime::fromDate(2007, 12, 19));
    EXPECT_EQ(daily.DATE_(), "19.12.2007");
    daily.TYPE_(0);  // the last daily text stays
    EXPECT_EQ(daily.DATE_(), "19.12.2007");
    EXPECT_EQ(daily.parsedDATE_(), DateTime::fromDate(2007, 12, 19));

    // A date written under one type and read under another: the text, and
    // its value, are what the reader makes of it at the time of reading.
    clsTask later(clock);
    later.TYPE_(1);
    later.DATE_(QStringLiteral("05.06.2008"));
    later.TYPE_(0);
    EXPECT_EQ(later.parsedDATE_(), DateTime::fromDate(2008, 6, 5));
    // Reading the parsed value under type 0 left the text alone. Under type 1 it yields nothing
    // and clears the text too, so the return to type 0 finds it empty.
    later.TYPE_(1);
    EXPECT_EQ(later.parsedDATE_(), std::nullopt);
    later.TYPE_(0);
    EXPECT_EQ(later.DATE_(), "");
}

TEST_F(Task, TimeReader) {
    const struct {
        const char* written;
        const char* read;
    } cases[] = {{"", "00:00"},      {"abc", "00:00"},
                 {"9:30", "9:30"},   {"23:59", "23:59"},
                 {"24:00", "00:00"}, {"09:00:30", "09:00:30"},
                 {" 7:05", " 7:05"}, {"01.02.2003", "01.02.2003"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        clsTask t(clock);
        t.TIME_(QString::fromUtf8(c.written));
        // The parsed value is asked for before the text, so it has to apply the correction itself:
        // 24:00 must already count as 00:00 here.
        EXPECT_EQ(t.parsedTIME_(), parseDateText(QString::fromUtf8(c.read)));
        EXPECT_EQ(t.TIME_(), c.read);
    }
}

TEST_F(Task, CopyInfoFromHandsOverTheReadersValues) {
    clsTask source(clock);
    source.ID = 11;
    source.TYPE_(2);
    source.DATE_(QStringLiteral("abc"));
    source.TIME_(QStringLiteral("bad"));
    source.CYCL_(1);
    source.FREQ_(10);
    source.WDAY_(4);
    source.TEXT_(QStringLiteral("hello"));
    source.RUNA_(QStringLiteral("prog"));
    clsTask target(clock);
    target.ID = 22;
    // The target gets what the source's readers return, not the raw fields: "abc" under type 2
    // becomes the clock's date, "bad" becomes 00:00, and the interval 10 and the weekday 4 become
    // 0. The ID is not copied.
    target.CopyInfoFrom(source);
    EXPECT_EQ(target.ID, 22);
    EXPECT_EQ(target.TYPE_(), 2);
    EXPECT_EQ(target.DATE_(), "17.12.2007");
    EXPECT_EQ(target.TIME_(), "00:00");
    EXPECT_EQ(target.CYCL_(), 1);
    EXPECT_EQ(target.FREQ_(), 0);
    EXPECT_EQ(target.WDAY_(), 0);
    EXPECT_EQ(target.TEXT_(), "hello");
    EXPECT_EQ(target.RUNA_(), "prog");
    // The source was corrected on the way.
    source.CYCL_(0);
    // Cycle 0 would show an interval if one were left, so this 0 means that the 10 is gone from
    // the source as well.
    EXPECT_EQ(source.FREQ_(), 0);
    source.TYPE_(1);
    EXPECT_EQ(source.WDAY_(), 0);
}

}  // namespace
}  // namespace velmora
