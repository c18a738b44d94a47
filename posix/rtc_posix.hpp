#pragma once

#include "clock/hardware_clock.hpp"

namespace halvoren {

// The hardware clock, /dev/rtc0, set with RTC_SET_TIME, read with RTC_RD_TIME and asked about
// its battery with RTC_VL_READ. Its path is fixed: the program runs
// as root at boot, and nothing from outside may choose which device it writes. Only the real
// program, without --dry-run, writes through one of these.
class PosixRtc : public RtcDevice {
 public:
  std::string Name() const override;
  int Set(const RtcFields& fields) override;
  int Read(RtcFields& fields) override;
  int ReadHealth(unsigned& flags) override;
};

// /etc/adjtime, read whole (it is three short lines): a file of more than a few KiB, or one
// that is not a regular file, is unreadable.
class PosixAdjtime : public AdjtimeFile {
 public:
  FileText Read() override;
};

}  // namespace halvoren
