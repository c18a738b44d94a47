#pragma once

#include "ediinp/field.hpp"

// What the editor's keys do, and when each is refused. The key table pairs them with keys.
namespace halvoren {

// Cursor moves (cursor_moves.cpp).
void MoveLeft(Field& field, char key);
void MoveRight(Field& field, char key);
void MoveWordLeft(Field& field, char key);
void MoveWordRight(Field& field, char key);
void MoveHome(Field& field, char key);
void MoveEnd(Field& field, char key);

// Changes to the text (text_edits.cpp).
void TypeCharacter(Field& field, char key);
void DeleteLeft(Field& field, char key);
void DeleteUnderCursor(Field& field, char key);
void ClearField(Field& field, char key);

// The mode and the two ways out (mode_and_exit.cpp).
void SwitchMode(Field& field, char key);
void Accept(Field& field, char key);
void Abandon(Field& field, char key);

}  // namespace halvoren
