#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "tests/e2e/fake_clock_log.hpp"
#include "tests/e2e/vterm_session.hpp"

namespace halvoren::e2e {

// How the program under test is started: always on the preloaded fake clock, in UTC, so that
// nothing it does can reach the machine's clock and every set it makes is in the log.
struct HalvorenLaunch {
  std::string program;       // the halvoren executable
  std::string fakeClock;     // the preload library
  std::time_t clockStart{};  // epoch seconds the fake clock starts at
  bool denyClockPermission = false;
  std::vector<std::string> arguments;
  std::string term = "xterm-256color";
  ScreenSize size;
  bool separateStandardError = false;
};

VtermSession::Options Options(const HalvorenLaunch& launch, const FakeClockLog& log);

}  // namespace halvoren::e2e
