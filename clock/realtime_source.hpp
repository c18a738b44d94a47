#pragma once

#include <ctime>

#include "text/failure.hpp"

namespace halvoren {

// Where the clock's time comes from and goes to: the realtime clock as seconds and
// nanoseconds since the epoch, in UTC.
class RealtimeSource {
 public:
  virtual ~RealtimeSource() = default;
  virtual std::timespec Now() = 0;
  // Throws Failure(5) when the time is refused, and ClockPermissionDenied() when the right to
  // set the clock is missing.
  virtual void Set(const std::timespec& time) = 0;
};

// No retry can mend a missing right to set the clock, so it ends the program with this report.
inline FatalFailure ClockPermissionDenied() {
  return FatalFailure(
      "permission denied: setting the clock needs root or the CAP_SYS_TIME capability; "
      "the date and time were left as they are (halvoren --dry-run tries it without them)");
}

}  // namespace halvoren
