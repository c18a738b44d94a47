/*
 * Adds and subtracts times, with both results brought to nanoseconds from 0 to 999,999,999, also
 * when the time is negative.
 */
#pragma once

#include <ctime>

namespace halvoren {

inline constexpr long kNanosecondsPerSecond = 1'000'000'000;

// Seconds and nanoseconds kept apart: nanoseconds alone would not reach the year 9999.
inline std::timespec Normalized(std::time_t seconds, long nanoseconds) {
  seconds += nanoseconds / kNanosecondsPerSecond;
  nanoseconds %= kNanosecondsPerSecond;
  // The remainder keeps the minus sign, so a second is borrowed: 0 s and -250,000,000 ns become -1
  // s and 750,000,000 ns.
  if (nanoseconds < 0) {
    nanoseconds += kNanosecondsPerSecond;
    --seconds;
  }
  return {seconds, nanoseconds};
}

inline std::timespec Sum(const std::timespec& a, const std::timespec& b) {
  return Normalized(a.tv_sec + b.tv_sec, a.tv_nsec + b.tv_nsec);
}

inline std::timespec Difference(const std::timespec& a, const std::timespec& b) {
  return Normalized(a.tv_sec - b.tv_sec, a.tv_nsec - b.tv_nsec);
}

}  // namespace halvoren
