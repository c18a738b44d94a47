/*
 * Moves, draws and sounds through the console, leaving the row out of Locate so the cursor's row
 * stays.
 */
#include "ediinp/field.hpp"

#include <optional>

#include "console/refusal_tone.hpp"

namespace halvoren {

void Field::MoveCursor(int column) {
  cursorColumn = column;
  console.Locate(std::nullopt, cursorColumn);
}

// Leaves cursorColumn unchanged, so MoveCursor must follow.
void Field::DrawFromStart(const Text& shown) {
  console.Locate(std::nullopt, startColumn);
  console.PrintText(shown);
}

void Field::SoundRefusal() {
  console.Tone(kRefusalFrequency, kRefusalDuration);
}

}  // namespace halvoren
