/*
 * Feeds both classes literal byte strings and compares the exact bytes that come back. The
 * table-driven tests build a new object for each case, so that no state leaks between rows, while
 * the other two keep one object over several calls to show that state and cut sequences survive.
 */
#include "tests/support/terminal_readings.hpp"

#include <gtest/gtest.h>

#include "tests/support/printable_bytes.hpp"

namespace halvoren::testing {
namespace {

TEST(LinuxConsoleColours, ReadsEachRenditionAsTheConsoleDoes) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string seen;
  };
  // Each SGR in yields one SGR out, even with no text between two of them, so the expected strings
  // hold the intermediate renditions as well: 93 and then 22;36 gives 0;93;40 followed by 0;36;40.
  const Case cases[] = {
      {"a bright colour", "\x1b[93mx", "\x1b[0;93;40mx"},
      {"a normal colour after a bright one keeps the bold", "\x1b[93mx\x1b[36my",
       "\x1b[0;93;40mx\x1b[0;96;40my"},
      {"22 ends the bold", "\x1b[93m\x1b[22;36my", "\x1b[0;93;40m\x1b[0;36;40my"},
      {"0 ends everything", "\x1b[93;44;5;7m\x1b[0;36;44my", "\x1b[0;93;44;5;7m\x1b[0;36;44my"},
      {"an empty SGR is 0", "\x1b[1;31m\x1b[m\x1b[32m", "\x1b[0;91;40m\x1b[0;37;40m\x1b[0;32;40m"},
      {"bright backgrounds are the normal ones", "\x1b[104m", "\x1b[0;37;44m"},
      {"blink and reverse on and off", "\x1b[31;5;7m\x1b[25;27m", "\x1b[0;31;40;5;7m\x1b[0;31;40m"},
      {"bold alone brightens the default grey", "\x1b[1m", "\x1b[0;97;40m"},
      {"the defaults are grey on black", "\x1b[31;42m\x1b[39;49m", "\x1b[0;31;42m\x1b[0;37;40m"},
      {"other sequences pass", "\x1b[12;40H\x1b[?25h\x1b[K", "\x1b[12;40H\x1b[?25h\x1b[K"},
  };
  for (const Case& c : cases) {
    LinuxConsoleColours console;
    EXPECT_EQ(Printable(console.Rewrite(c.bytes)), Printable(c.seen)) << c.what;
  }
}

TEST(LinuxConsoleColours, KeepsItsStateAndCutSequencesAcrossCalls) {
  LinuxConsoleColours console;
  // The cut sequence produces nothing yet. The next call completes it to 93, and the bold that
  // this switched on is still there in the third call, where 36 comes out as 96.
  EXPECT_EQ(Printable(console.Rewrite("\x1b[9")), "");
  EXPECT_EQ(Printable(console.Rewrite("3mx")), Printable("\x1b[0;93;40mx"));
  EXPECT_EQ(Printable(console.Rewrite("\x1b[36my")), Printable("\x1b[0;96;40my"));
}

TEST(LineDrawingReader, EachTerminalHasItsOwnTable) {
  // The same bytes: the mask row's dashes, a digit, an underscore and h, in each set.
  const std::string inG0 = "\x1b(0lq-0_hk\x1b(B-";
  // ESC ) 0 puts the graphics set in G1, SO (0x0E) switches to it and SI (0x0F) switches back. The
  // dash after that must stay a dash in every table.
  const std::string shifted = "\x1b)0\x0elq-0_hk\x0f-";
  struct Case {
    LineDrawingTable table;
    std::string bytes;
    std::string seen;
  };
  const Case cases[] = {
      {LineDrawingTable::Xterm, inG0, inG0},
      {LineDrawingTable::Tmux, inG0, "┌─↑▮_␤┐-"},
      {LineDrawingTable::Tmux, shifted, "┌─↑▮_␤┐-"},
      {LineDrawingTable::GnuScreen, inG0, "┌─-0▮␤┐-"},
      {LineDrawingTable::LinuxConsole, shifted, "┌─↑█\u00A0░┐-"},
      // In UTF-8 mode the console does not translate G0.
      {LineDrawingTable::LinuxConsole, inG0, "lq-0_hk-"},
  };
  for (const Case& c : cases) {
    LineDrawingReader reader(c.table);
    // The table is cast because a scoped enum has no stream output of its own.
    EXPECT_EQ(reader.Rewrite(c.bytes), c.seen) << int(c.table) << " " << Printable(c.bytes);
  }
}

TEST(LineDrawingReader, LeavesSequencesAndUtf8AloneAndKeepsTheSetAcrossCalls) {
  LineDrawingReader reader(LineDrawingTable::Tmux);
  EXPECT_EQ(reader.Rewrite("\x1b[0;36;44m\x1b(0q"), "\x1b[0;36;44m─");
  // The set chosen in the call before still applies to q, while ESC [ waits for its final byte.
  // The H of the next call completes it, x is then still drawn as a line, and only the x after ESC
  // ( B is a letter.
  EXPECT_EQ(reader.Rewrite("q\x1b["), "─");
  EXPECT_EQ(reader.Rewrite("Hx\x1b(B╔x"), "\x1b[H│╔x");
}

}  // namespace
}  // namespace halvoren::testing
