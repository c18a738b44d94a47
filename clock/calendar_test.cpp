/*
 * Checks the calendar rules at their edges: the last day of a month and the day after it, the
 * epoch year, and the limits of a time of day.
 */
#include "clock/calendar.hpp"

#include <gtest/gtest.h>

#include <string>

namespace halvoren {
namespace {

TEST(Calendar, LastDayOfTheMonth) {
  const struct {
    int year, month, lastDay;
  } cases[] = {
      {2026, 1, 31},
      {2026, 2, 28},
      {2026, 4, 30},
      {2026, 6, 30},
      {2026, 7, 31},
      {2026, 9, 30},
      {2026, 11, 30},
      {2026, 12, 31},
      // Leap years: every fourth, but not the full centuries unless the fourth.
      {2024, 2, 29},
      {2000, 2, 29},
      {2100, 2, 28},
      {2400, 2, 29},
  };
  EXPECT_EQ(DaysInMonth(1900, 2), 28);  // before the epoch: the month only, never settable
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month));
    EXPECT_EQ(DaysInMonth(c.year, c.month), c.lastDay);
    EXPECT_TRUE(IsSettableDate(c.year, c.month, c.lastDay));
    // This catches a wrong leap rule from the other side: 29 February 2100 must fail although 2100
    // divides by 4, while 2000 fails only from the 30th.
    EXPECT_FALSE(IsSettableDate(c.year, c.month, c.lastDay + 1));
  }
}

TEST(Calendar, NoYearBeforeTheEpoch) {
  // Two neighbouring days on either side of the limit, so the year alone decides.
  EXPECT_TRUE(IsSettableDate(1970, 1, 1));
  EXPECT_FALSE(IsSettableDate(1969, 12, 31));
  EXPECT_FALSE(IsSettableDate(1900, 1, 1));
}

// The refused cases each break one field, by one step past its upper limit or by -1, so a missing
// bound shows up by itself. Second 60 is refused, which leaves out leap seconds.
TEST(Calendar, TimesWithinTheDayAndHundredthsWithinTheSecond) {
  const struct {
    int hour, minute, second, hundredths;
    bool settable;
  } cases[] = {
      {0, 0, 0, 0, true},     {23, 59, 59, 99, true}, {24, 0, 0, 0, false}, {23, 60, 0, 0, false},
      {23, 59, 60, 0, false}, {0, 0, 0, 100, false},  {-1, 0, 0, 0, false}, {0, -1, 0, 0, false},
      {0, 0, -1, 0, false},   {0, 0, 0, -1, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsSettableTime(c.hour, c.minute, c.second, c.hundredths), c.settable)
        << c.hour << ":" << c.minute << ":" << c.second << "." << c.hundredths;
  }
}

}  // namespace
}  // namespace halvoren
