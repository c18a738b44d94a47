/*
 * Checks, over tables of strings, how a kernel list or a list typed by hand becomes consoles with
 * a device, a short name and a terminal type. What the kernel's files and command line would hold
 * is passed in as text, so the cases need no real console. They follow a console from being
 * listed, through the choice of its terminal type, to the merged entry a form is given.
 */
#include "app/console_list.hpp"

#include <gtest/gtest.h>

namespace halvoren {
namespace {

struct ActiveCase {
  const char* active;
  const char* foreground;
  std::vector<std::string> consoles;
};

TEST(ActiveConsolesTest, TakesTheKernelsListWithTty0AsTheForegroundConsole) {
  // The foreground name replaces tty0 before duplicates go: "tty0 tty1" with tty1 in front gives
  // tty1 twice, and one is kept. The fallback to tty1 serves only a listed tty0, so an empty list
  // stays empty even when a foreground console is known.
  const ActiveCase cases[] = {
      {"tty0\n", "tty1\n", {"tty1"}},
      {"ttyS0\n", "tty1\n", {"ttyS0"}},
      {"tty1 ttyS0\n", "tty1\n", {"tty1", "ttyS0"}},
      {"ttyS0 tty0\n", "tty3\n", {"ttyS0", "tty3"}},
      {"tty0 tty1\n", "tty1\n", {"tty1"}},
      {"ttyAMA0 hvc0 ttyPS0", "", {"ttyAMA0", "hvc0", "ttyPS0"}},
      {"tty0", "", {"tty1"}},
      {"", "tty1\n", {}},
      {"\n", "tty1\n", {}},
  };
  for (const ActiveCase& c : cases) {
    EXPECT_EQ(ActiveConsoles(c.active, c.foreground), c.consoles)
        << "'" << c.active << "' with '" << c.foreground << "'";
  }
}

TEST(ParseConsoleListTest, ReadsConsolesAndTheirTerminalTypes) {
  using List = std::vector<ConsoleChoice>;
  EXPECT_EQ(ParseConsoleList("tty1"), List({{"tty1", ""}}));
  EXPECT_EQ(ParseConsoleList("tty1,ttyS0=vt100"), List({{"tty1", ""}, {"ttyS0", "vt100"}}));
  EXPECT_EQ(ParseConsoleList("/dev/pts/3,pts/4=xterm"),
            List({{"/dev/pts/3", ""}, {"pts/4", "xterm"}}));
}

TEST(ParseConsoleListTest, RefusesWhatNamesNoDevice) {
  // One bad entry refuses the whole list: "tty1," gives nothing although tty1 is good. An equals
  // sign with no type after it is refused too, as are paths with empty, "." or ".." parts.
  for (const char* list : {"", ",", "tty1,", ",tty1", "tty1=", "=vt220", "../sda", "tty1/",
                           "/dev//tty1", "/", "pts/./3"}) {
    EXPECT_FALSE(ParseConsoleList(list).has_value()) << "'" << list << "'";
  }
}

TEST(IsVirtualConsoleTest, KnowsTty1ToTty63) {
  for (const char* vt : {"tty1", "tty9", "tty12", "tty63", "/dev/tty2"}) {
    EXPECT_TRUE(IsVirtualConsole(vt)) << vt;
  }
  // The numbers just outside the range, 0 and 64, fail, and "tty01" shows that a leading zero is
  // no other spelling of tty1.
  for (const char* other : {"tty0", "tty64", "tty01", "tty", "ttyS0", "tty1a", "hvc0", "pts/1"}) {
    EXPECT_FALSE(IsVirtualConsole(other)) << other;
  }
}

struct TermCase {
  const char* console;
  const char* commandLine;
  const char* term;
};

TEST(TermOfConsoleTest, AsSystemdGivesItToALoginPrompt) {
  // An empty "TERM=" counts as none and leaves vt220, and of two TERM= the later one wins. A
  // systemd.tty.term entry beats TERM= but holds for its own console only.
  const TermCase cases[] = {
      {"tty1", "console=tty1 TERM=vt100", "linux"},
      {"ttyS0", "console=ttyS0,115200", "vt220"},
      {"ttyS0", "console=ttyS0 TERM=vt100", "vt100"},
      {"ttyS0", "TERM=vt100 systemd.tty.term.ttyS0=xterm-256color", "xterm-256color"},
      {"ttyS1", "systemd.tty.term.ttyS0=xterm-256color", "vt220"},
      {"/dev/ttyAMA0", "systemd.tty.term.ttyAMA0=vt102", "vt102"},
      {"hvc0", "TERM=", "vt220"},
      {"ttyS0", "TERM=vt100 TERM=xterm", "xterm"},
  };
  for (const TermCase& c : cases) {
    EXPECT_EQ(TermOfConsole(c.console, c.commandLine), c.term)
        << c.console << ": " << c.commandLine;
  }
}

TEST(FormConsolesTest, EachConsoleOnceWithItsTerminalType) {
  const std::vector<FormConsole> expected = {
      {"/dev/tty1", "tty1", "linux"},
      {"/dev/ttyS0", "ttyS0", "vt100"},
      {"/dev/ttyS1", "ttyS1", "xterm"},
      {"/dev/pts/3", "pts/3", "vt220"},
  };
  // Six choices leave four, because "/dev/tty1" repeats tty1 and "pts/3" repeats "/dev/pts/3". The
  // first mention decides the type, so pts/3 keeps its vt220 and doesn't take vt100 from the
  // command line.
  EXPECT_EQ(FormConsoles({{"tty1", ""},
                          {"ttyS0", ""},
                          {"/dev/tty1", ""},
                          {"ttyS1", "xterm"},
                          {"/dev/pts/3", "vt220"},
                          {"pts/3", ""}},
                         "console=ttyS0 TERM=vt100"),
            expected);
}

TEST(DeviceOfConsoleTest, NamesUnderDevAndPathsAsThey) {
  EXPECT_EQ(DeviceOfConsole("ttyS0"), "/dev/ttyS0");
  EXPECT_EQ(DeviceOfConsole("pts/3"), "/dev/pts/3");
  EXPECT_EQ(DeviceOfConsole("/tmp/x"), "/tmp/x");
  EXPECT_EQ(ShortNameOfConsole("/dev/pts/3"), "pts/3");
  EXPECT_EQ(ShortNameOfConsole("ttyS0"), "ttyS0");
}

}  // namespace
}  // namespace halvoren
