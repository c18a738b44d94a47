/*
 * Builds the dry run's clocks and files over the real machine's and hands the record the simulated
 * clock's local time at the end.
 */
#include "app/dry_run_platform.hpp"

#include "app/run_record.hpp"
#include "clock/local_clock.hpp"

namespace halvoren {

DryRunPlatform::DryRunPlatform(Platform& real)
    : real_(real),
      systemTime_(real.SystemTime()),
      hardwareClock_(real.HardwareClockDevice()),
      clockFiles_(real.ClockFiles()) {}

void DryRunPlatform::Summarize(RunRecord& record) {
  LocalClock clock(systemTime_);
  record.DryRunEnded(clock.Read());
}

}  // namespace halvoren
