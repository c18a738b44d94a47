#pragma once

#include <string_view>

namespace halvoren {

// How much a line of the record matters, as the system log ranks it.
enum class LogPriority { Error, Warning, Notice, Info };

// The system log: one line for each thing the program did to the clock, and for each way it
// ended, so that the log of a boot tells the whole story.
class SystemLog {
 public:
  virtual ~SystemLog() = default;
  virtual void Record(LogPriority priority, std::string_view line) = 0;
  // The line a signal's handler writes if a signal ends the run from now on: `start`, the
  // signal's name ("SIGTERM"), `end`. A log that no handler can write to ignores it.
  virtual void PrepareSignalLine(LogPriority /*priority*/, std::string_view /*start*/,
                                 std::string_view /*end*/) {}
  // From now on a signal writes no line: the run's end is recorded already.
  virtual void WithdrawSignalLine() {}
};

}  // namespace halvoren
