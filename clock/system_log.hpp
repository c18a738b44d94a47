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
};

}  // namespace halvoren
