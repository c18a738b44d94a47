#include "terminal/pc_keys.hpp"

#include <array>
#include <string_view>

namespace halvoren::pc_keys {
namespace {

// Extended codes alone and with Shift, Ctrl and Alt; 0 where the PC has none.
struct Codes {
  std::uint8_t plain, shift, ctrl, alt;
};
constexpr std::array<Codes, 23> kNamedKeyCodes = {{
    {59, 84, 94, 104},     // F1
    {60, 85, 95, 105},     // F2
    {61, 86, 96, 106},     // F3
    {62, 87, 97, 107},     // F4
    {63, 88, 98, 108},     // F5
    {64, 89, 99, 109},     // F6
    {65, 90, 100, 110},    // F7
    {66, 91, 101, 111},    // F8
    {67, 92, 102, 112},    // F9
    {68, 93, 103, 113},    // F10
    {133, 135, 137, 139},  // F11
    {134, 136, 138, 140},  // F12
    {71, 0, 119, 151},     // Home
    {72, 0, 141, 152},     // Up
    {73, 0, 132, 153},     // PageUp
    {75, 0, 115, 155},     // Left
    {76, 0, 143, 0},       // Centre (keypad 5; Alt with the keypad enters digits)
    {77, 0, 116, 157},     // Right
    {79, 0, 117, 159},     // End
    {80, 0, 145, 160},     // Down
    {81, 0, 118, 161},     // PageDown
    {82, 0, 146, 162},     // Ins
    {83, 0, 147, 163},     // Del
}};

// Alt with a printable character gives the make code of its key (US layout); Shift does not
// change it, so both characters of a key share the code.
struct AltKey {
  std::string_view characters;
  std::uint8_t firstCode;
};
constexpr AltKey kAltKeys[] = {
    {"qwertyuiop", 16}, {"QWERTYUIOP", 16}, {"asdfghjkl", 30},     {"ASDFGHJKL", 30},
    {"zxcvbnm", 44},    {"ZXCVBNM", 44},    {"1234567890-=", 120}, {"!@#$%^&*()_+", 120},
    {"[]", 26},         {"{}", 26},         {";'`", 39},           {":\"~", 39},
    {"\\", 43},         {"|", 43},          {",./", 51},           {"<>?", 51},
};

constexpr bool IsLetter(std::uint8_t c) {
  return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

std::optional<KeyEvent> AltForm(KeyEvent plain) {
  if (plain.kind == KeyEvent::Kind::Extended) {
    if (plain.code == 3) return ExtendedKey(121);   // Ctrl+2: Alt+2
    if (plain.code == 15) return ExtendedKey(165);  // Shift+Tab: Alt+Tab
    return std::nullopt;
  }
  const std::uint8_t c = plain.code;
  for (const AltKey& key : kAltKeys) {
    if (const auto at = key.characters.find(static_cast<char>(c)); at != std::string_view::npos) {
      return ExtendedKey(static_cast<std::uint8_t>(key.firstCode + at));
    }
  }
  switch (c) {
    case 27:
      return ExtendedKey(1);  // Esc
    case 8:
    case 127:
      return ExtendedKey(14);  // Backspace, Ctrl+Backspace
    case 9:
      return ExtendedKey(165);  // Tab
    case 13:
      return ExtendedKey(28);  // Enter
    case 28:
      return ExtendedKey(43);  // Ctrl+backslash
    case 29:
      return ExtendedKey(27);  // Ctrl+]
    case 30:
      return ExtendedKey(125);  // Ctrl+6
    case 31:
      return ExtendedKey(130);  // Ctrl+-
    case 32:
      return CharacterKey(32);  // Space is 32 with any modifier
    default:
      break;
  }
  // Ctrl with a letter, with Alt held too: the Alt code of the letter.
  if (c >= 1 && c <= 26) return AltForm(CharacterKey(static_cast<std::uint8_t>('a' + c - 1)));
  return std::nullopt;
}

std::optional<KeyEvent> CtrlForm(KeyEvent plain) {
  if (plain.kind == KeyEvent::Kind::Extended) return std::nullopt;
  const std::uint8_t c = plain.code;
  if (IsLetter(c)) return CharacterKey(c & 0x1F);
  switch (c) {
    case '@':
    case '2':
      return ExtendedKey(3);
    case '[':
      return CharacterKey(27);
    case '\\':
      return CharacterKey(28);
    case ']':
      return CharacterKey(29);
    case '^':
    case '6':
      return CharacterKey(30);
    case '_':
    case '-':
      return CharacterKey(31);
    case 13:
      return CharacterKey(10);  // Ctrl+Enter
    case 8:
      return CharacterKey(127);  // Ctrl+Backspace
    case 9:
      return ExtendedKey(148);  // Ctrl+Tab
    default:
      return std::nullopt;
  }
}

std::optional<KeyEvent> ShiftForm(KeyEvent plain) {
  if (plain.kind == KeyEvent::Kind::Extended) return std::nullopt;
  if (plain.code >= 'a' && plain.code <= 'z') return CharacterKey(plain.code - 'a' + 'A');
  if (plain.code == 9) return ExtendedKey(15);
  return std::nullopt;
}

}  // namespace

int ModifiersOfParameter(int parameter) {
  const int bits = parameter > 1 ? parameter - 1 : 0;
  return (bits & (kShift | kAlt | kCtrl)) | ((bits & 8) ? kAlt : 0);
}

NamedKey FunctionKey(int number) {
  return static_cast<NamedKey>(number - 1);
}

KeyEvent NamedKeyEvent(NamedKey key, int modifiers) {
  const Codes& codes = kNamedKeyCodes[static_cast<std::size_t>(key)];
  if ((modifiers & kAlt) && codes.alt != 0) return ExtendedKey(codes.alt);
  if ((modifiers & kCtrl) && codes.ctrl != 0) return ExtendedKey(codes.ctrl);
  if ((modifiers & kShift) && codes.shift != 0) return ExtendedKey(codes.shift);
  return ExtendedKey(codes.plain);
}

KeyEvent CharacterKeyEvent(KeyEvent plain, int modifiers) {
  if (modifiers & kAlt) {
    if (auto alt = AltForm(plain)) return *alt;
  }
  if (modifiers & kCtrl) {
    if (auto ctrl = CtrlForm(plain)) return *ctrl;
  }
  if (modifiers & kShift) {
    if (auto shift = ShiftForm(plain)) return *shift;
  }
  return plain;
}

}  // namespace halvoren::pc_keys
