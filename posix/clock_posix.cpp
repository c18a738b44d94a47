#include "posix/clock_posix.hpp"

#include <time.h>

#include <cerrno>

#include "text/failure.hpp"

namespace halvoren {

std::timespec SystemRealtime::Now() {
  std::timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);  // cannot fail for CLOCK_REALTIME and a valid address
  return now;
}

void SystemRealtime::Set(const std::timespec& time) {
  if (clock_settime(CLOCK_REALTIME, &time) == 0) return;
  if (errno == EPERM) throw ClockPermissionDenied();
  throw Failure(kIllegalFunctionCall);
}

}  // namespace halvoren
