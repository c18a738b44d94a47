/*
 * Finds what a key does by its text. The rows of special keys are searched first; a key without a
 * row is typed if it is one printable character, and otherwise gets nullptr. Each binding pairs an
 * optional refusal test of Field with an action.
 */
#include "ediinp/key_table.hpp"

#include <algorithm>
#include <vector>

#include "console/keys.hpp"
#include "ediinp/key_actions.hpp"

namespace halvoren {

namespace {

struct KeyRow {
  Text key;
  KeyBinding binding;
};

const std::vector<KeyRow>& KeyRows() {
  static const std::vector<KeyRow> rows{
      {ExtendedKeyText(scan::kLeft), {&Field::AtFieldStart, MoveLeft}},
      {ExtendedKeyText(scan::kRight), {&Field::PastFieldEnd, MoveRight}},
      {ExtendedKeyText(scan::kCtrlLeft), {nullptr, MoveWordLeft}},
      {ExtendedKeyText(scan::kCtrlRight), {nullptr, MoveWordRight}},
      {ExtendedKeyText(scan::kHome), {nullptr, MoveHome}},
      {ExtendedKeyText(scan::kEnd), {nullptr, MoveEnd}},
      {Text(1, kBackspace), {&Field::AtFieldStart, DeleteLeft}},
      {ExtendedKeyText(scan::kDel), {&Field::PastTextEnd, DeleteUnderCursor}},
      {Text(1, kCtrlY), {nullptr, ClearField}},
      {ExtendedKeyText(scan::kIns), {nullptr, SwitchMode}},
      {Text(1, kEnter), {nullptr, Accept}},
      {Text(1, kEsc), {nullptr, Abandon}},
  };
  return rows;
}

// One binding serves every typable key, since the action is handed the character itself.
constexpr KeyBinding kTyping{&Field::PastFieldEnd, TypeCharacter};

bool IsTypable(const Text& key) {
  if (key.size() != 1) return false;
  const auto code = static_cast<unsigned char>(key[0]);
  return code >= 32 && code <= 126;
}

}  // namespace

const KeyBinding* FindKeyBinding(const Text& key) {
  const auto& rows = KeyRows();
  const auto row =
      std::find_if(rows.begin(), rows.end(), [&key](const KeyRow& r) { return r.key == key; });
  // The table is built once and never changed, so the pointer stays valid after the return.
  if (row != rows.end()) return &row->binding;
  if (IsTypable(key)) return &kTyping;
  return nullptr;
}

}  // namespace halvoren
