#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>

namespace halvoren {

// A log line for the moment a signal ends the run, made ready in advance, so that the handler
// only copies the signal's name in and sends: "<PRI>halvoren[PID]: " and the line's start, the
// name, the line's end; the form that journald and rsyslog read from /dev/log.
struct PreparedSignalLine {
  static constexpr std::size_t kMostBytes = 480;
  char head[kMostBytes]{};
  std::size_t headLength = 0;
  char tail[kMostBytes]{};
  std::size_t tailLength = 0;
};
// `priority` is the syslog value, facility and level together (LOG_AUTHPRIV | LOG_WARNING).
// A text longer than the room is cut.
PreparedSignalLine PrepareSignalLine(int priority, pid_t pid, std::string_view start,
                                     std::string_view end);

// Async-signal-safe: the whole datagram for the signal named `name` into `out`; its length,
// cut to `room`.
std::size_t FillSignalDatagram(const PreparedSignalLine& line, std::string_view name, char* out,
                               std::size_t room);

// Async-signal-safe: the signal's name, "SIGTERM", "SIGRTMIN+3"; "signal 99" for one without.
// Written into `buffer`, which must outlive the view.
std::string_view SignalName(int signal, char (&buffer)[16]);

// From now on a signal that ends the process sends this line to `socket` (a datagram socket
// connected to the log), until Withdraw.
void ArmSignalLine(int socket, const PreparedSignalLine& line);
void WithdrawSignalLine();
// Async-signal-safe, for the handlers: sends the armed line for `signal` once, without waiting.
void SendSignalLine(int signal);

}  // namespace halvoren
