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
  // Throws Failure(5) when the time is refused, and ClockPermissionDenied when the right to
  // set the clock is missing.
  virtual void Set(const std::timespec& time) = 0;
};

// The right to set the clock is missing. No retry can mend it, so it ends the program; what
// it says is the cause alone.
class ClockPermissionDenied : public FatalFailure {
 public:
  ClockPermissionDenied()
      : FatalFailure(
            "permission denied: setting the clock needs root or the CAP_SYS_TIME capability") {}
};

}  // namespace halvoren
