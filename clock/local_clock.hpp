#pragma once

#include <ctime>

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

// The broken-down local time of a reading, for mktime; isDst -1 lets mktime decide.
std::tm ToLocalFields(const ClockReading& reading, int isDst = -1);

}  // namespace halvoren
