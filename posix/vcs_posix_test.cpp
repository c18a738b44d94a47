/*
 * Checks which device numbers count as virtual consoles, and that ScreenMemoryWatch::Open gives
 * none for other descriptors. No real console is needed, as only refusals are tested on open
 * devices.
 */
#include "posix/vcs_posix.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

namespace halvoren {
namespace {

TEST(VirtualConsoleNumber, OnlyTheConsolesTtyOneToSixtyThree) {
  struct Case {
    unsigned major, minor;
    std::optional<int> number;
  };
  // The limits are tested from both sides: minors 1 and 63 are accepted, 0 and 64 are not.
  const Case cases[] = {
      {4, 1, 1},
      {4, 7, 7},
      {4, 63, 63},
      {4, 0, std::nullopt},    // /dev/tty0, whichever console is in front
      {4, 64, std::nullopt},   // /dev/ttyS0
      {5, 1, std::nullopt},    // /dev/console
      {5, 0, std::nullopt},    // /dev/tty
      {136, 1, std::nullopt},  // /dev/pts/1
      {7, 129, std::nullopt},  // /dev/vcsa1 itself
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VirtualConsoleNumber(c.major, c.minor), c.number) << c.major << ":" << c.minor;
  }
}

// The pseudo-terminal and /dev/null are character devices, so they are refused by number; -1
// already fails at fstat.
TEST(ScreenMemoryWatch, NoneForWhatIsNoVirtualConsole) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  EXPECT_FALSE(ScreenMemoryWatch::Open(slave).has_value());
  close(master);
  close(slave);
  const int null = open("/dev/null", O_RDWR);
  EXPECT_FALSE(ScreenMemoryWatch::Open(null).has_value());
  close(null);
  EXPECT_FALSE(ScreenMemoryWatch::Open(-1).has_value());
}

}  // namespace
}  // namespace halvoren
