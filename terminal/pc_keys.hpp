#pragma once

#include <cstdint>
#include <optional>

#include "console/console_backend.hpp"

// What a PC keyboard reports for a key held with Shift, Ctrl or Alt. Where a combination has
// no code of its own, the BIOS order decides: Alt first, then Ctrl, then Shift, else the key.
namespace halvoren::pc_keys {

inline constexpr int kShift = 1;
inline constexpr int kAlt = 2;
inline constexpr int kCtrl = 4;

// The modifiers of xterm's parameter m = 1 + bits (Shift 1, Alt 2, Ctrl 4, Meta 8 read as Alt).
int ModifiersOfParameter(int parameter);

// The keys that have extended codes of their own.
// clang-format off
enum class NamedKey : std::uint8_t {
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Home, Up, PageUp, Left, Centre, Right, End, Down, PageDown, Ins, Del,
};
// clang-format on
NamedKey FunctionKey(int number);  // 1 to 12

KeyEvent NamedKeyEvent(NamedKey key, int modifiers);
// A character key with modifiers, `plain` being what the key gives alone.
KeyEvent CharacterKeyEvent(KeyEvent plain, int modifiers);

}  // namespace halvoren::pc_keys
