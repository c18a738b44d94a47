#include "clock/simulated_realtime.hpp"

#include "clock/timespec_arithmetic.hpp"
#include "text/failure.hpp"

namespace halvoren {

// The kernel's own limit for setting the time (TIME_SETTOD_SEC_MAX in its time64.h): its
// largest second, less thirty years of uptime.
constexpr std::time_t kLastKernelSecond = 9'223'372'036LL - 30LL * 365 * 24 * 3600;

bool KernelAcceptsRealtime(const std::timespec& time) {
  return time.tv_sec >= 0 && time.tv_sec < kLastKernelSecond && time.tv_nsec >= 0 &&
         time.tv_nsec < kNanosecondsPerSecond;
}

std::timespec SimulatedRealtime::Now() {
  return Sum(base_.Now(), offset_);
}

void SimulatedRealtime::Set(const std::timespec& time) {
  if (!KernelAcceptsRealtime(time)) throw Failure(kIllegalFunctionCall);
  offset_ = Difference(time, base_.Now());
}

}  // namespace halvoren
