#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "tests/e2e/fake_clock_log.hpp"
#include "tests/e2e/vterm_session.hpp"

namespace halvoren::e2e {

// How the program under test is started: always on the preloaded fake clock, hardware clock
// and system log, and with the log's root for the saved clocks' folders, so that nothing it
// does can reach the machine's, and every set and every line it logs is in the files of the
// log.
struct HalvorenLaunch {
  std::string program;               // the halvoren executable
  std::string fakeClock;             // the preload library
  std::time_t clockStart{};          // epoch seconds the fake clock starts at
  bool denyClockPermission = false;  // every set is answered EPERM
  bool denyClockCapability = false;  // capget says CAP_SYS_TIME is missing
  std::string rtcError;              // an errno name for the hardware clock, "EBUSY"
  std::string adjtime;               // the text of /etc/adjtime; empty: there is none
  std::string rtcTime;               // what the hardware clock reads, "2026-03-09 10:15:05"
  std::string rtcHealth;             // RTC_VL_READ's flags, "2"; empty: the driver does not tell
  std::string timeZone = "UTC";
  std::vector<std::string> arguments;
  std::string term = "xterm-256color";
  std::string colorterm;  // COLORTERM; unset when empty
  testing::ScreenSize size;
  bool separateStandardError = false;
};

VtermSession::Options Options(const HalvorenLaunch& launch, const FakeClockLog& log);

}  // namespace halvoren::e2e
