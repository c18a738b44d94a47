#pragma once

// The dates and times a clock accepts, the same for every clock device: what the clock of DOS
// accepted, and nothing before the epoch of the Linux clock.
namespace halvoren {

inline constexpr int kFirstSettableYear = 1970;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);  // month 1..12
bool IsSettableDate(int year, int month, int day);
bool IsSettableTime(int hour, int minute, int second, int hundredths);

}  // namespace halvoren
