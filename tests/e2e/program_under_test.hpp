#pragma once

// What the end-to-end tests of the whole program share: the program and the fake clock they
// start, the moment that clock starts at, and the assertions about what a run left behind.
#include <gtest/gtest.h>

#include <string>

#include "posix/tty_posix.hpp"
#include "tests/e2e/halvoren_launch.hpp"
#include "tests/e2e/program_run.hpp"
#include "tests/e2e/program_screens.hpp"

namespace halvoren::e2e {

// 9 March 2026, 10:15:05 UTC: an hour that is not 00, and 55 s before the minute turns, far
// more than any test takes.
inline const std::time_t kClockStart = UtcEpoch(2026, 3, 9, 10, 15, 5);
inline constexpr const char* kStartDate = "03-09-2026";
inline constexpr const char* kStartTime = "10:15";

inline HalvorenLaunch Halvoren(std::time_t clockStart = kClockStart) {
  HalvorenLaunch launch;
  launch.program = HALVOREN_EXECUTABLE;
  launch.fakeClock = HALVOREN_FAKE_CLOCK_LIBRARY;
  launch.clockStart = clockStart;
  return launch;
}

inline ::testing::AssertionResult ModesRestored(const VtermSession& s) {
  if (SameModes(s.ModesBeforeStart(), s.CurrentModes())) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "before: " << testing::DescribeModes(s.ModesBeforeStart())
                                       << "\nafter:  " << testing::DescribeModes(s.CurrentModes());
}

inline ::testing::AssertionResult EndedWithStatus(const VtermSession& s, int status) {
  if (!s.Ended()) return ::testing::AssertionFailure() << "still running";
  if (!s.Ended()->exited) {
    return ::testing::AssertionFailure() << "ended by signal " << s.Ended()->signal;
  }
  if (s.Ended()->code != status) {
    return ::testing::AssertionFailure() << "ended with status " << s.Ended()->code;
  }
  return ::testing::AssertionSuccess();
}

// The sets in the fake clock's log, in readable UTC.
inline std::vector<std::string> SetsMade(const ProgramRun& run) {
  std::vector<std::string> sets;
  for (const ClockSet& set : run.Log().Sets()) sets.push_back(UtcText(set.time));
  return sets;
}

// The date part of a set, "2026-05-14".
inline std::string DateOf(const std::string& set) {
  return set.substr(0, 10);
}

}  // namespace halvoren::e2e
