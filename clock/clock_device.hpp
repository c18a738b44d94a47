#pragma once

namespace halvoren {

// A reading of the clock in local time.
struct ClockReading {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
  friend bool operator==(const ClockReading&, const ClockReading&) = default;
};

// The operating system's clock as the program sees it. The set operations throw Failure(5)
// when the clock refuses the value, and FatalFailure when the right to set the clock is
// missing.
class ClockDevice {
 public:
  virtual ~ClockDevice() = default;
  virtual ClockReading Read() = 0;
  // Sets the date and keeps the time of day.
  virtual void SetDate(int year, int month, int day) = 0;
  // Sets the time of day and keeps the date.
  virtual void SetTime(int hour, int minute, int second, int hundredths) = 0;
};

}  // namespace halvoren
