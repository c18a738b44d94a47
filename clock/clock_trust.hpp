#pragma once

#include <cerrno>
#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "clock/adjtime.hpp"
#include "clock/confirmation_record.hpp"
#include "clock/hardware_clock.hpp"
#include "clock/realtime_source.hpp"
#include "clock/saved_clocks.hpp"

namespace halvoren {

// RTC_VL_READ's flags that make a hardware clock's time worthless (linux/rtc.h).
inline constexpr unsigned kRtcDataInvalid = 0x1;
inline constexpr unsigned kRtcBackupLow = 0x2;
inline constexpr unsigned kRtcBackupEmpty = 0x4;

// A time that the hardware clock must not be before: what a saved clock's file holds.
struct LowerBound {
  std::string what;  // "timesyncd's clock file"
  std::time_t time = 0;
};

// What is known of the clocks at the start, for the judgement of the hardware clock.
struct ClockEvidence {
  std::optional<std::time_t> rtc;  // the hardware clock's time, as UTC seconds
  std::string rtcProblem;          // why there is none
  int healthError = ENOTTY;        // ENOTTY or EINVAL: the driver does not tell
  unsigned health = 0;             // RTC_VL_READ's flags
  std::optional<Confirmation> record;
  std::string recordProblem;  // why there is none
  std::string machineId;      // this machine's; empty when unknown
  std::vector<LowerBound> lowerBounds;
  std::time_t system = 0;
};

struct ClockTrustSetting {
  std::chrono::days plausibleGap{60};  // the longest the machine may have been off
  std::chrono::seconds agreement{5};   // the most the system clock may differ from the hardware's
};

// Whether the hardware clock's time is taken without asking, and the log's line that says why.
struct ClockTrust {
  bool trusted = false;
  std::string line;
};

// Trusted only when the hardware clock reads a time, its driver reports nothing wrong with its
// battery or data, Halvoren's record of this machine is there, the hardware clock is at or
// after it and every lower bound and within the plausible gap of it, and the system clock
// agrees with it.
ClockTrust JudgeClock(const ClockEvidence& evidence, const ClockTrustSetting& setting);

// Reads the evidence: the hardware clock in the time scale /etc/adjtime names, its health,
// Halvoren's record, the machine id, the saved clocks' files and the system clock.
ClockEvidence GatherClockEvidence(RealtimeSource& systemTime, RtcDevice& rtc, AdjtimeFile& adjtime,
                                  SavedClockFiles& files);

}  // namespace halvoren
