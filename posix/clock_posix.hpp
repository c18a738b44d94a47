#pragma once

#include "clock/realtime_source.hpp"

namespace halvoren {

// The system's realtime clock, reached through the C library's clock_gettime and clock_settime
// so that a preloaded library can stand in for them in tests. Setting it changes the machine's
// clock: only the real program, without --dry-run, builds one of these.
class SystemRealtime : public RealtimeSource {
 public:
  std::timespec Now() override;
  // Without the right to set the clock (EPERM) it throws ClockPermissionDenied(); any other
  // refusal by the kernel (EINVAL) is Failure(5).
  void Set(const std::timespec& time) override;
};

}  // namespace halvoren
