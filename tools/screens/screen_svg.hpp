#pragma once

#include <string>
#include <string_view>

#include "tests/support/vterm_screen.hpp"

namespace halvoren::screens {

// The size of one character cell in the picture, in pixels.
inline constexpr int kCellWidth = 9;
inline constexpr int kCellHeight = 18;

// The emulator's screen as an SVG picture: each cell's background in its colour (a run of one
// colour in a row is one rectangle), each run of characters in one colour as one text element
// that places every character on its own cell, and the cursor where it is visible, as an
// underline, a block or a bar. The same screen always gives the same bytes.
std::string ScreenSvg(const testing::VtermScreen& screen, std::string_view title);

}  // namespace halvoren::screens
