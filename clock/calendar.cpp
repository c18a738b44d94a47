/*
 * Pure checks that a date or time of day exists and, for dates, that it is not before 1970.
 */
#include "clock/calendar.hpp"

#include <array>

namespace halvoren {

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) return 29;
  return kDays[month - 1];
}

// The month is checked before DaysInMonth, which indexes a 12-entry table with month - 1; month 13
// stops at the range test.
bool IsSettableDate(int year, int month, int day) {
  return year >= kFirstSettableYear && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(year, month);
}

bool IsSettableTime(int hour, int minute, int second, int hundredths) {
  return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59 &&
         hundredths >= 0 && hundredths <= 99;
}

}  // namespace halvoren
