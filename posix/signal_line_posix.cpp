/*
 * Sends one log line when a signal ends the process, with the slow part done beforehand.
 * PrepareSignalLine does the formatting in normal code, and ArmSignalLine stores the result and
 * its socket in file-level variables. From a handler, SendSignalLine joins the stored head, the
 * signal's name and the stored tail in a stack buffer and sends them. The lineArmed flag guards
 * the stored values, and a send clears it, so each arming gives at most one line.
 */
#include "posix/signal_line_posix.hpp"

#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "posix/signals_posix.hpp"

namespace halvoren {
namespace {

// Read by the handlers; written with the signals held back.
volatile std::sig_atomic_t lineArmed = 0;
int lineSocket = -1;
PreparedSignalLine armedLine;

struct NamedSignal {
  int number;
  const char* name;
};
// Covers each fixed-number signal in kEndingSignals and kCrashSignals; one added there without a
// row here is logged by number, as "signal 13". Real-time signals are named by SignalName.
constexpr NamedSignal kNames[] = {
    {SIGHUP, "SIGHUP"},       {SIGINT, "SIGINT"},       {SIGQUIT, "SIGQUIT"}, {SIGILL, "SIGILL"},
    {SIGTRAP, "SIGTRAP"},     {SIGABRT, "SIGABRT"},     {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},
    {SIGUSR1, "SIGUSR1"},     {SIGSEGV, "SIGSEGV"},     {SIGUSR2, "SIGUSR2"}, {SIGALRM, "SIGALRM"},
    {SIGTERM, "SIGTERM"},     {SIGSTKFLT, "SIGSTKFLT"}, {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"},
    {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"},     {SIGIO, "SIGIO"},     {SIGPWR, "SIGPWR"},
    {SIGSYS, "SIGSYS"},
};

// Copies as much of `text` as fits after `used` bytes of `out`; the new length.
std::size_t Append(char* out, std::size_t used, std::size_t room, std::string_view text) {
  // Needs used <= room, or the unsigned subtraction wraps; callers pass on the length an earlier
  // Append returned, which keeps it so.
  const std::size_t n = std::min(text.size(), room - used);
  std::memcpy(out + used, text.data(), n);
  return used + n;
}

// The digits of a number below 1000, without the C library's formatting.
std::size_t AppendNumber(char* out, std::size_t used, std::size_t room, int number) {
  char digits[4];
  std::size_t count = 0;
  do {
    // Digits come out last first, 12 as '2' then '1', so they are copied out backwards; the
    // do-while gives 0 its one digit.
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0 && count < sizeof digits);
  while (count > 0 && used < room) out[used++] = digits[--count];
  return used;
}

}  // namespace

PreparedSignalLine PrepareSignalLine(int priority, pid_t pid, std::string_view start,
                                     std::string_view end) {
  PreparedSignalLine line;
  char prefix[64];
  const int length =
      std::snprintf(prefix, sizeof prefix, "<%d>halvoren[%ld]: ", priority, static_cast<long>(pid));
  line.headLength = Append(line.head, 0, PreparedSignalLine::kMostBytes,
                           std::string_view(prefix, static_cast<std::size_t>(length)));
  line.headLength = Append(line.head, line.headLength, PreparedSignalLine::kMostBytes, start);
  line.tailLength = Append(line.tail, 0, PreparedSignalLine::kMostBytes, end);
  return line;
}

std::size_t FillSignalDatagram(const PreparedSignalLine& line, std::string_view name, char* out,
                               std::size_t room) {
  std::size_t used = Append(out, 0, room, std::string_view(line.head, line.headLength));
  used = Append(out, used, room, name);
  return Append(out, used, room, std::string_view(line.tail, line.tailLength));
}

std::string_view SignalName(int signal, char (&buffer)[16]) {
  for (const NamedSignal& named : kNames) {
    if (named.number == signal) return named.name;
  }
  std::size_t used = 0;
  if (signal >= SIGRTMIN && signal <= SIGRTMAX) {
    used = Append(buffer, 0, sizeof buffer, "SIGRTMIN");
    if (signal > SIGRTMIN) {
      used = Append(buffer, used, sizeof buffer, "+");
      used = AppendNumber(buffer, used, sizeof buffer, signal - SIGRTMIN);
    }
  } else {
    used = Append(buffer, 0, sizeof buffer, "signal ");
    used = AppendNumber(buffer, used, sizeof buffer, signal);
  }
  return {buffer, used};
}

void ArmSignalLine(int socket, const PreparedSignalLine& line) {
  // A SIGTERM arriving now waits until socket, line and flag agree, so its handler cannot send a
  // half-copied line. The socket stays the caller's to close, after withdrawing.
  SignalsHeld held;
  lineSocket = socket;
  armedLine = line;
  lineArmed = socket >= 0 ? 1 : 0;
}

void WithdrawSignalLine() {
  SignalsHeld held;
  lineArmed = 0;
}

void SendSignalLine(int signal) {
  if (!lineArmed) return;
  // Cleared before the send, so that a second signal arriving during it finds nothing to send.
  lineArmed = 0;
  char name[16];
  // 480 + 480 + 16 = 976 bytes hold the fullest head, name and tail, so nothing is cut here.
  char datagram[2 * PreparedSignalLine::kMostBytes + sizeof name];
  const std::size_t length =
      FillSignalDatagram(armedLine, SignalName(signal, name), datagram, sizeof datagram);
  [[maybe_unused]] const ssize_t sent =
      send(lineSocket, datagram, length, MSG_DONTWAIT | MSG_NOSIGNAL);
}

}  // namespace halvoren
