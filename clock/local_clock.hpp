#pragma once

#include <ctime>
#include <string>

#include "clock/clock_device.hpp"
#include "clock/realtime_source.hpp"

namespace halvoren {

// The clock device of this system: a realtime source read and set in local time, so TZ counts.
// It refuses what calendar.hpp does not accept. A date keeps the time of day; where that time
// does not exist on the new date (it falls in the gap when the clocks go forward), the date is
// set at the same moment shifted forward by the gap. A time of day in the gap is refused. What
// it accepts goes to the source, which may refuse too.
class LocalClock : public ClockDevice {
 public:
  explicit LocalClock(RealtimeSource& source) : source_(source) {}
  ClockReading Read() override;
  void SetDate(int year, int month, int day) override;
  void SetTime(int hour, int minute, int second, int hundredths) override;

 private:
  enum class Gap { Refuse, ShiftForward };  // a local time that does not exist
  void SetLocal(const ClockReading& wanted, int presentIsDst, long nanoseconds, Gap gap);
  RealtimeSource& source_;
};

// A clock for trying the program: it starts at the time of another source and runs on with
// it; a set only moves its own offset, so the other source is only ever read. It refuses what
// the Linux kernel refuses, so that it answers as the real clock would.
class SimulatedRealtime : public RealtimeSource {
 public:
  explicit SimulatedRealtime(RealtimeSource& base) : base_(base) {}
  std::timespec Now() override;
  void Set(const std::timespec& time) override;

 private:
  RealtimeSource& base_;
  std::timespec offset_{0, 0};
};

// Whether the Linux kernel takes this time for its realtime clock: none before the epoch and
// none so late that thirty years of uptime would overflow its 64-bit nanoseconds (about 2232).
bool KernelAcceptsRealtime(const std::timespec& time);

// The broken-down local time of a reading, for mktime; isDst -1 lets mktime decide.
std::tm ToLocalFields(const ClockReading& reading, int isDst = -1);

// "halvoren: dry run: the clock would now read 05-14-2026 14:30:07"
std::string DryRunSummary(ClockDevice& clock);

}  // namespace halvoren
