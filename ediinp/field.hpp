#pragma once

#include "console/console.hpp"
#include "text/text.hpp"
#include "ediinp/edit_input.hpp"

namespace halvoren {

// The field that one EditInput call edits, as the editor holds it while the call lasts: where it
// is, its width, its text and the cursor in it, and what the call reports back. Between keys:
// startColumn <= cursorColumn <= startColumn + textLength <= startColumn + width.
struct Field {
  Console& console;
  EdiinpState& module;
  Text& text;  // the caller's text, edited in place
  int& result;
  int colorFlag;
  int width;
  int startColumn = 0;
  int textLength = 0;
  int cursorColumn = 0;
  bool finished = false;  // Enter or Esc was pressed

  // Characters left of the cursor; the one under it is at 1-based position p + 1.
  int CharsLeftOfCursor() const { return cursorColumn - startColumn; }
  int TextEndColumn() const { return startColumn + textLength; }
  int FieldEndColumn() const { return startColumn + width; }  // one past the last cell

  // Where the cursor stands decides the refusals: Left and Backspace at the first cell, Right
  // and typing past the last one, Del with no character under it.
  bool AtFieldStart() const { return cursorColumn == startColumn; }
  bool PastFieldEnd() const { return cursorColumn >= FieldEndColumn(); }
  bool PastTextEnd() const { return cursorColumn >= TextEndColumn(); }

  void MoveCursor(int column);
  // Writes `shown` from the field's first cell; the cursor is left after it.
  void DrawFromStart(const Text& shown);
  void SoundRefusal();
};

}  // namespace halvoren
