#include "platform/datetime.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// The forms the program writes (dd.MM.yyyy, HH:mm, H:mm) are read by a
// short path; a leading blank sends the same text through the general one.
// Both must agree on every text.
TEST(DateText, WrittenFormsReadAsTheGeneralParserReadsThem) {
    const char* texts[] = {"09:00",      "9:30",       "00:00",      "23:59",      "24:00",
                           "23:60",      "9:60",       "99:99",      "17.12.2007", "31.12.9999",
                           "29.02.2008", "29.02.2007", "31.04.2007", "00.01.2007", "01.13.2007",
                           "01.01.0099", "01.01.0100", "1a:00",      "17.12.20O7", "17-12-2007"};
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        const QString text = QString::fromLatin1(t);
        const QString general = QStringLiteral(" ") + text;
        EXPECT_EQ(acceptsDateText(text), acceptsDateText(general));
        EXPECT_EQ(parseDateText(text), parseDateText(general));
    }
    EXPECT_EQ(parseDateText(u"9:30"), DateTime::fromTime(9, 30, 0));
    EXPECT_EQ(parseDateText(u"17.12.2007"), DateTime::fromDate(2007, 12, 17));
    EXPECT_FALSE(acceptsDateText(u"24:00"));
    EXPECT_FALSE(acceptsDateText(u"29.02.2007"));
}

}  // namespace
}  // namespace velmora
