#pragma once

#include "clock/system_log.hpp"

namespace halvoren {

// The system log through syslog(3): identifier "halvoren" with the process id, facility
// LOG_AUTHPRIV, where records of who changed what on the machine belong. Opened with the
// first line, so that a run that logs nothing never connects. The signal line goes out from
// the handler through a socket of its own, connected to /dev/log when the first is prepared.
class PosixSystemLog : public SystemLog {
 public:
  ~PosixSystemLog() override;
  void Record(LogPriority priority, std::string_view line) override;
  void PrepareSignalLine(LogPriority priority, std::string_view start,
                         std::string_view end) override;
  void WithdrawSignalLine() override;

 private:
  bool opened_ = false;
  int signalSocket_ = -1;
  bool signalSocketTried_ = false;
};

}  // namespace halvoren
