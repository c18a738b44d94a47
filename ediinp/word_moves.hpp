#pragma once

#include "text/text.hpp"

namespace halvoren {

// Word moves over a text with p characters left of the cursor. Both return the new number of
// characters left of the cursor.
//
// A word start is a 1-based position q >= 2 whose character is not a space while the one
// before it is.

// The nearest word start strictly left of the cursor, else the text's beginning.
int WordLeft(const Text& text, int p);
// The nearest word start right of the character under the cursor, else the end of the text
// without its trailing spaces, even when that lies left of the cursor.
int WordRight(const Text& text, int p);

}  // namespace halvoren
