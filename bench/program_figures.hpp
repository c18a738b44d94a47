#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "tests/e2e/vterm_session.hpp"

namespace halvoren::bench {

// What one run of a full-screen program costs, up to its first screen and while it waits.
struct ProgramFigures {
  long bytesToFirstScreen = 0;
  std::chrono::nanoseconds wallToFirstScreen{0};      // from the fork
  std::chrono::nanoseconds cpuAtFirstScreen{0};       // the program's own, user and system
  std::chrono::nanoseconds cpuWhileWaiting{0};        // over `idle`, to the nanosecond
  std::chrono::microseconds cpuWhileWaitingTicks{0};  // the same from utime+stime (coarse)
  long privateDirtyKib = 0;                           // smaps_rollup just before the key
  long proportionalKib = 0;                           // Pss, the same moment
  long peakResidentKib = 0;                           // VmHWM, the same moment
  long maxResidentKibAtEnd = 0;                       // ru_maxrss when reaped
  bool endedByKey = false;
};

struct RunPlan {
  e2e::VtermSession::Options options;
  // The first screen is complete when this holds; when empty, when the output has been quiet
  // for `quiet` (then the screen's moment is that of its last byte).
  std::function<bool(const e2e::VtermSession&)> firstScreenComplete;
  std::chrono::milliseconds quiet{200};
  std::chrono::milliseconds idle{3000};
  std::string finishingKey = "\r";
};

ProgramFigures Measure(const RunPlan& plan);

}  // namespace halvoren::bench
