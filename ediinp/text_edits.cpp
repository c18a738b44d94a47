#include "ediinp/key_actions.hpp"

namespace halvoren {

namespace {

// The characters of `text` from the 1-based position `from` to its end.
Text CharsFrom(const Text& text, int from) {
  return MiddleChars(text, from, Length(text));
}

// After a deletion the text is one shorter: the trailing space blanks the cell it freed.
void DrawAfterDeletion(Field& field) {
  field.DrawFromStart(Concat(field.text, Spaces(1)));
  field.textLength = Length(field.text);
}

}  // namespace

void TypeCharacter(Field& field, char key) {
  const int p = field.CharsLeftOfCursor();
  const Text typed(1, key);
  if (field.cursorColumn == field.TextEndColumn()) {
    field.text = Concat(field.text, typed);
  } else {
    // Overwrite replaces the character under the cursor; insert puts the new one before it.
    const int keptFrom = field.module.overwriteMode != 0 ? p + 2 : p + 1;
    field.text = Concat(Concat(FirstChars(field.text, p), typed), CharsFrom(field.text, keptFrom));
  }
  // Inserting into a full field pushes its last character out.
  if (Length(field.text) > field.width) field.text = FirstChars(field.text, field.width);
  field.DrawFromStart(field.text);
  field.textLength = Length(field.text);
  field.MoveCursor(field.cursorColumn + 1);
}

void DeleteLeft(Field& field, char) {
  const int p = field.CharsLeftOfCursor();
  if (field.cursorColumn == field.TextEndColumn()) {
    field.text = FirstChars(field.text, field.textLength - 1);
  } else {
    field.text = Concat(FirstChars(field.text, p - 1), CharsFrom(field.text, p + 1));
  }
  DrawAfterDeletion(field);
  field.MoveCursor(field.cursorColumn - 1);
}

void DeleteUnderCursor(Field& field, char) {
  const int p = field.CharsLeftOfCursor();
  field.text = Concat(FirstChars(field.text, p), CharsFrom(field.text, p + 2));
  DrawAfterDeletion(field);
  field.MoveCursor(field.cursorColumn);
}

// Blanks exactly the cells of the current text, trailing spaces included, and no more.
void ClearField(Field& field, char) {
  field.DrawFromStart(Spaces(field.textLength));
  field.MoveCursor(field.startColumn);
  field.textLength = 0;
  field.text = Text{};
}

}  // namespace halvoren
