#include "posix/syslog_posix.hpp"

#include <syslog.h>

#include <string>

namespace halvoren {
namespace {

int Level(LogPriority priority) {
  switch (priority) {
    case LogPriority::Error:
      return LOG_ERR;
    case LogPriority::Warning:
      return LOG_WARNING;
    case LogPriority::Notice:
      return LOG_NOTICE;
    case LogPriority::Info:
      return LOG_INFO;
  }
  return LOG_NOTICE;
}

}  // namespace

PosixSystemLog::~PosixSystemLog() {
  if (opened_) closelog();
}

void PosixSystemLog::Record(LogPriority priority, std::string_view line) {
  if (!opened_) {
    openlog("halvoren", LOG_PID, LOG_AUTHPRIV);
    opened_ = true;
  }
  const std::string text(line);
  syslog(Level(priority), "%s", text.c_str());
}

}  // namespace halvoren
