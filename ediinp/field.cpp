/*
 * Carries out a field's console effects: placing the cursor by column alone, redrawing the text
 * from the first cell, and sounding the tone for a refused key.
 */
#include "ediinp/field.hpp"

#include <optional>

namespace halvoren {

namespace {

constexpr int kRefusalFrequency = 900;
constexpr float kRefusalDuration = 1;

}  // namespace

void Field::MoveCursor(int column) {
  cursorColumn = column;
  console.Locate(std::nullopt, cursorColumn);
}

void Field::DrawFromStart(const Text& shown) {
  console.Locate(std::nullopt, startColumn);
  console.PrintText(shown);
}

void Field::SoundRefusal() {
  console.Tone(kRefusalFrequency, kRefusalDuration);
}

}  // namespace halvoren
