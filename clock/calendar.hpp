#pragma once

// The real dates from the epoch of the Linux clock on, and the times of day to the hundredth:
// the same for every clock device.
namespace halvoren {

inline constexpr int kFirstSettableYear = 1970;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);  // month 1..12
bool IsSettableDate(int year, int month, int day);
bool IsSettableTime(int hour, int minute, int second, int hundredths);

}  // namespace halvoren
