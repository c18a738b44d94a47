/*
 * Tests the mode functions on termios values filled in by hand, which needs no terminal, and the
 * failing path of Tty::Open in child processes. RawModeOf is checked flag by flag, then SameModes
 * against a table of single changes. The last test hands each child an unusable standard input and
 * judges it by its exit status and by what arrives in a shared pipe.
 */
#include "posix/tty_posix.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "posix/backend_under_test.hpp"

namespace halvoren {
namespace {

TEST(RawModeOf, TurnsOffEverythingThatWouldEatAKey) {
  termios cooked{};
  cooked.c_iflag = ICRNL | IXON | IXOFF | IXANY | BRKINT | ISTRIP | INLCR | IGNCR | PARMRK;
  cooked.c_oflag = OPOST | ONLCR;
  cooked.c_lflag = ECHO | ECHONL | ICANON | ISIG | IEXTEN | ECHOE;
  cooked.c_cflag = CS7 | PARENB | CREAD;
  // VMIN and VTIME start at values other than the 1 and 0 of raw mode, so a plain copy of the
  // cooked modes would fail below.
  cooked.c_cc[VMIN] = 0;
  cooked.c_cc[VTIME] = 5;
  cooked.c_cc[VERASE] = 0x7F;

  const termios raw = RawModeOf(cooked);
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON | IXOFF | IXANY | BRKINT | ISTRIP | INLCR | IGNCR | PARMRK),
            0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_lflag & (ECHO | ECHONL | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_cflag & (CSIZE | PARENB), static_cast<tcflag_t>(CS8));
  EXPECT_NE(raw.c_cflag & CREAD, 0u);  // what raw mode does not concern stays
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  EXPECT_EQ(raw.c_cc[VTIME], 0);
  EXPECT_EQ(raw.c_cc[VERASE], 0x7F);
  EXPECT_FALSE(SameModes(raw, cooked));
  EXPECT_TRUE(SameModes(RawModeOf(raw), raw));  // entering twice changes nothing
}

// Every field the driver keeps counts, each on its own: the terminal's modes after the program
// are compared with those before it by this, here and in the tests of the whole program.
TEST(SameModes, TellsApartModesThatDifferInAnyOneField) {
  termios base{};
  base.c_iflag = ICRNL | IXON;
  base.c_oflag = OPOST | ONLCR;
  base.c_cflag = CS8 | CREAD;
  base.c_lflag = ECHO | ICANON | ISIG | IEXTEN;
  base.c_cc[VMIN] = 1;
  base.c_cc[VERASE] = 0x7F;
  cfsetispeed(&base, B38400);
  cfsetospeed(&base, B38400);
  EXPECT_TRUE(SameModes(base, base));

  // Each entry alters one field of a fresh copy of base, so changes never add up. The last slot of
  // c_cc would expose a comparison that stops short of the array's end.
  const struct {
    const char* field;
    std::function<void(termios&)> change;
  } cases[] = {
      {"c_iflag", [](termios& t) { t.c_iflag ^= IXOFF; }},
      {"c_oflag", [](termios& t) { t.c_oflag ^= ONLCR; }},
      {"c_cflag", [](termios& t) { t.c_cflag ^= PARENB; }},
      {"c_lflag", [](termios& t) { t.c_lflag ^= ECHOE; }},
      {"c_cc[VMIN]", [](termios& t) { t.c_cc[VMIN] = 0; }},
      {"c_cc[VERASE]", [](termios& t) { t.c_cc[VERASE] = 0x08; }},
      {"c_cc[NCCS - 1]", [](termios& t) { ++t.c_cc[NCCS - 1]; }},
      {"input speed", [](termios& t) { cfsetispeed(&t, B9600); }},
      {"output speed", [](termios& t) { cfsetospeed(&t, B9600); }},
  };
  for (const auto& c : cases) {
    termios changed = base;
    c.change(changed);
    // Compared both ways round, since the answer must not depend on the order of the arguments.
    EXPECT_FALSE(SameModes(changed, base)) << c.field;
    EXPECT_FALSE(SameModes(base, changed)) << c.field;
  }
}

TEST(TtyOpen, NoTerminalAndNoReadableInputIsFatal) {
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  const int writeOnly = open("/dev/null", O_WRONLY);
  // Readable turns both down: fcntl fails on a closed descriptor, and the other has the access
  // mode O_WRONLY. Tty::Open then goes on to the controlling terminal, which these children lack.
  for (int input : {-1, writeOnly}) {
    const pid_t pid = testing::RunWithoutTerminal(input, output[1], [] {
      Tty::Open();
      return 0;
    });
    EXPECT_EQ(testing::ExitStatusOf(pid), 42) << input;
  }
  close(writeOnly);
  // The parent's write end has to go before the pipe is read, or the end of the data would never
  // come.
  close(output[1]);
  const std::string fatal = testing::Marker(
      "fatal no terminal: standard input is neither a terminal nor readable, and there is no "
      "controlling terminal");
  EXPECT_EQ(testing::ReadToTheEnd(output[0]), fatal + fatal);
  close(output[0]);
}

}  // namespace
}  // namespace halvoren
