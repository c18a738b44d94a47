#include <optional>

#include "ediinp/cursor_shape.hpp"
#include "ediinp/key_actions.hpp"

namespace halvoren {

namespace {

constexpr int kInsertMode = 0;
constexpr int kOverwriteMode = -1;
constexpr int kEscResult = -1;

}  // namespace

void SwitchMode(Field& field, char) {
  field.module.overwriteMode = field.module.overwriteMode != 0 ? kInsertMode : kOverwriteMode;
  const CursorShape shape = ModeShape(field.module.overwriteMode, field.colorFlag);
  field.console.Locate(std::nullopt, std::nullopt, std::nullopt, shape.start, shape.stop);
}

// Neither way out redraws or moves the cursor; the trailing spaces go from the text.
void Accept(Field& field, char) {
  field.text = WithoutTrailingSpaces(field.text);
  field.result = Length(field.text);
  field.finished = true;
}

void Abandon(Field& field, char) {
  field.text = WithoutTrailingSpaces(field.text);
  field.result = kEscResult;
  field.finished = true;
}

}  // namespace halvoren
