#include "ediinp/edit_input.hpp"

#include <optional>

#include "ediinp/cursor_shape.hpp"
#include "ediinp/field.hpp"
#include "ediinp/key_table.hpp"

namespace halvoren {

namespace {

constexpr int kLastFieldEnd = 79;  // keeps the field's last cell at column 78 at most
constexpr int kDoesNotFit = -2;
constexpr int kBadWidthOrText = -3;

// Blocks until a key comes, without spinning: after an empty read the console shows the screen
// and sleeps until input comes.
Text NextKey(Console& console) {
  for (;;) {
    Text key = console.ReadKey();
    if (!key.empty()) return key;
    console.ShowAndSleepUntilInput();
  }
}

void ActOn(Field& field, const Text& key) {
  const KeyBinding* binding = FindKeyBinding(key);
  if (binding == nullptr || (binding->refused != nullptr && (field.*binding->refused)())) {
    field.SoundRefusal();
    return;
  }
  binding->act(field, key[0]);
}

}  // namespace

void EditInput(Console& console, EdiinpState& module, int& length, Text& text,
               const int& colorFlag) {
  const int width = length;
  // Written so that no width, however large, can overflow the sum.
  if (width > kLastFieldEnd - console.CursorColumn()) {
    length = kDoesNotFit;
    return;
  }
  if (width <= 0 || Length(text) > width) {
    length = kBadWidthOrText;
    return;
  }

  const CursorShape entryShape = ModeShape(module.overwriteMode, colorFlag);
  console.Locate(std::nullopt, std::nullopt, 1, entryShape.start, entryShape.stop);
  console.PrintText(text);

  Field field{console, module, text, length, colorFlag, width};
  field.textLength = Length(text);
  field.startColumn = console.CursorColumn() - field.textLength;
  field.cursorColumn = field.startColumn + field.textLength;

  while (!field.finished) ActOn(field, NextKey(console));

  // Every way out leaves the insert shape; the mode itself carries over to the next call.
  const CursorShape exitShape = InsertShape(colorFlag);
  console.Locate(std::nullopt, std::nullopt, std::nullopt, exitShape.start, exitShape.stop);
}

}  // namespace halvoren
