#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "console/snapshot.hpp"
#include "terminal/renderer.hpp"
#include "tests/support/terminal_readings.hpp"
#include "tests/support/vterm_screen.hpp"

namespace halvoren::testing {

// A terminal reading the renderer's bytes: libvterm itself, or libvterm behind the rewriting
// that shows what tmux, GNU screen or the Linux console (its colours too) make of them.
struct Reading {
  const char* name;
  LineDrawingTable table;
  bool linuxColours;
};

inline constexpr Reading kReadings[] = {
    {"xterm", LineDrawingTable::Xterm, false},
    {"tmux", LineDrawingTable::Tmux, false},
    {"GNU screen", LineDrawingTable::GnuScreen, false},
    {"Linux console", LineDrawingTable::LinuxConsole, true},
};

class ReadingScreen {
 public:
  ReadingScreen(const Reading& reading, const TerminalTraits& traits, int rows, int columns);

  void Write(std::string_view bytes);

  VtermScreen screen;

 private:
  bool linuxColours_;
  LinuxConsoleColours colours_;
  LineDrawingReader lineDrawing_;
};

// Whether the emulator shows the snapshot exactly: every cell, its colours and the cursor. Where
// other writers have been at work, the foreground of a blank, which nobody can see, may be
// whatever their erase left.
::testing::AssertionResult ScreenShows(const VtermScreen& screen, const Snapshot& snapshot,
                                       const TerminalTraits& traits, LineDrawingTable table,
                                       bool blankForegroundSeen = true);

}  // namespace halvoren::testing
