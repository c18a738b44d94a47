#pragma once

#include <string>
#include <vector>

#include "tests/support/vterm_screen.hpp"

namespace halvoren::e2e {

// What one cell of the program's 80 x 25 screen must look like, in PC colour numbers.
struct ExpectedCell {
  char32_t character = U' ';
  int foreground = 3;
  int background = 1;
};

// Rows of cells, [row - 1][column - 1].
using ExpectedScreen = std::vector<std::vector<ExpectedCell>>;

inline constexpr int kProgramRows = 25;
inline constexpr int kProgramColumns = 80;

// The whole screen blank in the given colours, as ClearScreen leaves it.
ExpectedScreen BlankScreen(int foreground, int background);
// The title screen: cyan on blue, the two lines and their double-line frame in yellow on blue.
ExpectedScreen TitleScreen();
// The screen as a terminal shows it where the locale has no UTF-8: DEC line drawing has only
// the single-line pieces, so every frame is drawn in single lines.
ExpectedScreen InSingleLines(ExpectedScreen screen);

// How the emulator's cells differ from the expectation, one line per cell (at most `limit`),
// empty when they match. A blank's foreground cannot be seen and is not compared; everything
// else a user would see is: the character, the background, and for the other characters the
// foreground and that they do not blink.
std::vector<std::string> Differences(const testing::VtermScreen& screen,
                                     const ExpectedScreen& expected, int top = 1, int left = 1,
                                     size_t limit = 20);

// The cells of the emulator outside the program's 80 x 25 area, whose first cell is at `top`,
// `left`, that are not blanks on the given background.
std::vector<std::string> MarginDifferences(const testing::VtermScreen& screen, int background,
                                           int top = 1, int left = 1, size_t limit = 20);

std::string Joined(const std::vector<std::string>& lines);

}  // namespace halvoren::e2e
