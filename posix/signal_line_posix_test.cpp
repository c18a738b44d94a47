// The log line a signal's handler sends: prepared in advance, the signal's name copied in.
#include "posix/signal_line_posix.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <string>

namespace halvoren {
namespace {

std::string Datagram(const PreparedSignalLine& line, std::string_view name, std::size_t room) {
  // The string starts at the full room and shrinks to the returned length, so unused zero bytes
  // never enter a comparison.
  std::string out(room, '\0');
  out.resize(FillSignalDatagram(line, name, out.data(), out.size()));
  return out;
}

TEST(SignalLine, IsThePriorityTheProgramAndItsPidTheStartTheNameAndTheEnd) {
  // The number in brackets is facility plus level: LOG_AUTHPRIV is 80 and LOG_WARNING 4, giving
  // 84. The second case has empty start and end texts, so the name follows the prefix directly.
  const struct {
    int priority;
    pid_t pid;
    const char* start;
    const char* name;
    const char* end;
    const char* datagram;
  } cases[] = {
      {LOG_AUTHPRIV | LOG_WARNING, 4242, "ended by ", "SIGTERM",
       " at the time step; the date was set, the time was not (on /dev/tty1)",
       "<84>halvoren[4242]: ended by SIGTERM at the time step; the date was set, the time was "
       "not (on /dev/tty1)"},
      {LOG_AUTHPRIV | LOG_ERR, 1, "", "SIGHUP", "", "<83>halvoren[1]: SIGHUP"},
      {LOG_USER | LOG_INFO, 4194304, "a ", "SIGRTMIN+2", " b",
       "<14>halvoren[4194304]: a SIGRTMIN+2 b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Datagram(PrepareSignalLine(c.priority, c.pid, c.start, c.end), c.name, 1024),
              c.datagram);
  }
}

TEST(SignalLine, IsCutToTheRoomGiven) {
  const PreparedSignalLine line = PrepareSignalLine(84, 7, "ended by ", " at the date step");
  // The prefix takes 17 bytes, leaving 7 of the 24 for "ended b". With 32, the start ends at 26
  // and SIGINT fills the last 6, so the end text is dropped whole.
  EXPECT_EQ(Datagram(line, "SIGINT", 24), "<84>halvoren[7]: ended b");
  EXPECT_EQ(Datagram(line, "SIGINT", 32), "<84>halvoren[7]: ended by SIGINT");
  // Each half is cut on its own: the head keeps its 17-byte prefix and 463 of the 2000 letters,
  // the tail 480.
  const PreparedSignalLine long_line =
      PrepareSignalLine(84, 7, std::string(2000, 'a'), std::string(2000, 'b'));
  EXPECT_EQ(long_line.headLength, PreparedSignalLine::kMostBytes);
  EXPECT_EQ(long_line.tailLength, PreparedSignalLine::kMostBytes);
}

TEST(SignalName, NamesTheSignalsThatEndTheRun) {
  // The edges of the naming: SIGRTMIN itself gets no "+0", an offset of 12 checks the order of two
  // digits, and 0 and 99 lie outside both the table and the real-time range.
  const struct {
    int signal;
    std::string name;
  } cases[] = {
      {SIGTERM, "SIGTERM"},
      {SIGHUP, "SIGHUP"},
      {SIGINT, "SIGINT"},
      {SIGQUIT, "SIGQUIT"},
      {SIGSEGV, "SIGSEGV"},
      {SIGPWR, "SIGPWR"},
      {SIGRTMIN, "SIGRTMIN"},
      {SIGRTMIN + 3, "SIGRTMIN+3"},
      {SIGRTMIN + 12, "SIGRTMIN+12"},
      {0, "signal 0"},
      {99, "signal 99"},
  };
  for (const auto& c : cases) {
    char buffer[16];
    EXPECT_EQ(SignalName(c.signal, buffer), c.name);
  }
}

// Armed, the line goes out once to the socket; withdrawn, nothing.
TEST(SignalLine, IsSentOnceWhileArmed) {
  // A datagram pair keeps message boundaries, so one recv returns exactly one line.
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, pair), 0);
  ArmSignalLine(pair[0], PrepareSignalLine(84, 9, "ended by ", " here"));
  SendSignalLine(SIGTERM);
  SendSignalLine(SIGINT);
  char got[256];
  // MSG_DONTWAIT makes a missing line fail the test instead of hanging it.
  const ssize_t n = recv(pair[1], got, sizeof got, MSG_DONTWAIT);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(got, static_cast<std::size_t>(n)),
            "<84>halvoren[9]: ended by SIGTERM here");
  EXPECT_LT(recv(pair[1], got, sizeof got, MSG_DONTWAIT), 0) << "a second line went out";

  // The first send disarmed the line, so it is armed again; otherwise the silence after the
  // withdrawal would prove nothing.
  ArmSignalLine(pair[0], PrepareSignalLine(84, 9, "ended by ", " there"));
  WithdrawSignalLine();
  SendSignalLine(SIGTERM);
  EXPECT_LT(recv(pair[1], got, sizeof got, MSG_DONTWAIT), 0) << "a withdrawn line went out";
  close(pair[0]);
  close(pair[1]);
}

}  // namespace
}  // namespace halvoren
