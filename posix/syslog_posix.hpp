#pragma once

#include "clock/system_log.hpp"

namespace halvoren {

// The system log through syslog(3): identifier "halvoren" with the process id, facility
// LOG_AUTHPRIV, where records of who changed what on the machine belong. Opened with the
// first line, so that a run that logs nothing never connects.
class PosixSystemLog : public SystemLog {
 public:
  ~PosixSystemLog() override;
  void Record(LogPriority priority, std::string_view line) override;

 private:
  bool opened_ = false;
};

}  // namespace halvoren
