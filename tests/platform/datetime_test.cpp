#include "platform/datetime.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(DateTime, WeekdayOfAKnownMonday) {
    EXPECT_EQ(DateTime::fromDate(2007, 12, 17).weekdayFromMonday(), 1);
}

}  // namespace
}  // namespace velmora
