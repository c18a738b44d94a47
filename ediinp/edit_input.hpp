#pragma once

#include "console/console.hpp"
#include "text/text.hpp"

namespace halvoren {

// The field editor's one word of module state. The program owns it and resets it on restart
// by assigning EdiinpState{}.
struct EdiinpState {
  int overwriteMode = 0;  // 0: insert mode; -1: overwrite mode; only tested for zero
};

// Edits `text` in place in a field of `length` cells that begins at the cursor, until Enter or
// Esc. On return `length` holds the result: the length of the edited text (Enter), -1 (Esc),
// -2 (the field does not fit on the row) or -3 (a bad width, or a text longer than the field).
// The two refusals draw nothing and change nothing. `colorFlag` chooses the cursor shapes:
// non-zero for 8-line character cells, zero for 14-line ones.
void EditInput(Console& console, EdiinpState& module, int& length, Text& text,
               const int& colorFlag);

}  // namespace halvoren
