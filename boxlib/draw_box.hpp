#pragma once

#include "console/console.hpp"

namespace halvoren {

// Draws a double-line frame whose corners and sides lie on exactly the given columns and rows,
// in the current colours. The cells inside are not touched. Bad coordinates fail in the console,
// with what was drawn before the failing piece left on the screen.
void DrawBox(Console& console, const int& left, const int& right, const int& top,
             const int& bottom);

}  // namespace halvoren
