#pragma once

#include <ctime>
#include <string>

#include "clock/adjtime.hpp"
#include "clock/realtime_source.hpp"

namespace halvoren {

// A date and time as the hardware clock keeps them: broken down, in its own time scale, to
// the second.
struct RtcFields {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  friend bool operator==(const RtcFields&, const RtcFields&) = default;
};

// The hardware clock's device. The real one is /dev/rtc0; tests see every write.
class RtcDevice {
 public:
  virtual ~RtcDevice() = default;
  virtual std::string Name() const = 0;
  // Sets the device's date and time; 0, or the errno of why it could not be set.
  virtual int Set(const RtcFields& fields) = 0;
  // Reads the device's date and time into `fields`; 0, or the errno of why not.
  virtual int Read(RtcFields& fields) = 0;
  // Reads what the driver says of its battery and data (RTC_VL_READ's flags); 0, or the errno
  // of why not: ENOTTY or EINVAL where the driver does not tell.
  virtual int ReadHealth(unsigned& flags) = 0;
};

// Where the text of /etc/adjtime comes from.
class AdjtimeFile {
 public:
  virtual ~AdjtimeFile() = default;
  virtual FileText Read() = 0;
};

// What became of one write of the system time to the hardware clock.
struct HardwareClockWrite {
  enum class Result {
    Written,
    NoDevice,     // no hardware clock: no device node, or no driver behind it
    Refused,      // the device would not take it: busy, no permission, a time it cannot hold
    UnknownScale  // /etc/adjtime could not tell UTC from local time: nothing written
  };
  Result result = Result::Written;
  std::string device;
  RtcTimeScale timeScale = RtcTimeScale::Utc;
  RtcFields fields;     // what was written, or would have been
  int error = 0;        // the device's errno, for NoDevice and Refused
  std::string problem;  // the reason in words, for all but Written
};

// The system time broken down in the hardware clock's time scale; the fraction of the second
// is dropped.
RtcFields RtcFieldsOf(const std::timespec& time, RtcTimeScale scale);

// Writes the system clock's time to the hardware clock after the operator has confirmed it,
// in the time scale that /etc/adjtime names, as hwclock --systohc and timedatectl do. Nothing
// that goes wrong here is a failure: the write says what happened, and the run goes on.
class HardwareClock {
 public:
  HardwareClock(RealtimeSource& systemTime, RtcDevice& device, AdjtimeFile& adjtime)
      : systemTime_(systemTime), device_(device), adjtime_(adjtime) {}
  HardwareClockWrite WriteSystemTime();

 private:
  RealtimeSource& systemTime_;
  RtcDevice& device_;
  AdjtimeFile& adjtime_;
};

}  // namespace halvoren
