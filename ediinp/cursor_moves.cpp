#include "ediinp/key_actions.hpp"
#include "ediinp/word_moves.hpp"

namespace halvoren {

void MoveLeft(Field& field, char) {
  field.MoveCursor(field.cursorColumn - 1);
}

// Right past the end of the text lengthens it by a space, drawing nothing: the cell keeps
// whatever it showed.
void MoveRight(Field& field, char) {
  if (field.cursorColumn == field.TextEndColumn()) {
    field.text = Concat(field.text, Spaces(1));
    ++field.textLength;
  }
  field.MoveCursor(field.cursorColumn + 1);
}

void MoveWordLeft(Field& field, char) {
  field.MoveCursor(field.startColumn + WordLeft(field.text, field.CharsLeftOfCursor()));
}

void MoveWordRight(Field& field, char) {
  field.MoveCursor(field.startColumn + WordRight(field.text, field.CharsLeftOfCursor()));
}

void MoveHome(Field& field, char) {
  field.MoveCursor(field.startColumn);
}

void MoveEnd(Field& field, char) {
  field.MoveCursor(field.startColumn + Length(WithoutTrailingSpaces(field.text)));
}

}  // namespace halvoren
