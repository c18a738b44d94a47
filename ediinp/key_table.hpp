#pragma once

#include "text/text.hpp"
#include "ediinp/field.hpp"

namespace halvoren {

// What one key does: its action, and when it is refused with the tone instead.
struct KeyBinding {
  bool (Field::*refused)() const;  // nullptr: never refused
  void (*act)(Field&, char key);
};

// The binding of a key text as ReadKey gives it, or nullptr for a key the editor does not
// take. Keys match as whole texts; typing takes only one-character keys 32 to 126.
const KeyBinding* FindKeyBinding(const Text& key);

}  // namespace halvoren
