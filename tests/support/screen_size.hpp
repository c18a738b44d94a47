#pragma once

namespace halvoren::testing {

// The size of a terminal's screen, in character cells.
struct ScreenSize {
  int rows = 25;
  int columns = 80;
};

}  // namespace halvoren::testing
