/*
 * Sends log lines to the system log by two routes: ordinary ones through syslog(3), and one
 * prepared ahead for a signal handler, where syslog(3) may not be called.
 */
#include "posix/syslog_posix.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "posix/signal_line_posix.hpp"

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

// A datagram socket connected to the log's; -1 where there is none.
int ConnectToTheLog() {
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  constexpr char kLogSocket[] = "/dev/log";
  // Copies 9 bytes: the path's eight and its terminating zero.
  std::memcpy(address.sun_path, kLogSocket, sizeof kLogSocket);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

PosixSystemLog::~PosixSystemLog() {
  // Comes before the close, as the armed line uses that descriptor.
  WithdrawSignalLine();
  if (signalSocket_ >= 0) close(signalSocket_);
  if (opened_) closelog();
}

void PosixSystemLog::PrepareSignalLine(LogPriority priority, std::string_view start,
                                       std::string_view end) {
  if (!signalSocketTried_) {
    // Set before the attempt, so a failed connection is not retried and -1 stays.
    signalSocketTried_ = true;
    signalSocket_ = ConnectToTheLog();
  }
  ArmSignalLine(signalSocket_,
                halvoren::PrepareSignalLine(LOG_AUTHPRIV | Level(priority), getpid(), start, end));
}

void PosixSystemLog::WithdrawSignalLine() {
  // Unqualified, this would call itself without end.
  halvoren::WithdrawSignalLine();
}

void PosixSystemLog::Record(LogPriority priority, std::string_view line) {
  if (!opened_) {
    openlog("halvoren", LOG_PID, LOG_AUTHPRIV);
    opened_ = true;
  }
  // A view need not end in a zero, which %s requires.
  const std::string text(line);
  syslog(Level(priority), "%s", text.c_str());
}

}  // namespace halvoren
