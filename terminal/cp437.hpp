#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace halvoren {

// The Unicode code point of a code page 437 character (0 and 255 show as a blank).
char32_t Cp437ToUnicode(std::uint8_t code);
// The code page 437 code of a Unicode code point, where there is one.
std::optional<std::uint8_t> UnicodeToCp437(char32_t codePoint);
// The other code points UnicodeToCp437 takes for some codes, with their codes.
struct Cp437Alternate {
  char32_t codePoint;
  std::uint8_t code;
};
std::span<const Cp437Alternate> Cp437Alternates();
// The UTF-8 encoding of a code point, one to four bytes.
struct Utf8Bytes {
  std::array<char, 4> bytes{};
  std::uint8_t size = 0;
  std::string_view View() const { return {bytes.data(), size}; }
};
Utf8Bytes EncodeUtf8(char32_t codePoint);
// Appends the UTF-8 encoding of a code point.
void AppendUtf8(std::string& out, char32_t codePoint);

// How a code page 437 character shows on a terminal without UTF-8: one ASCII byte, drawn from
// the DEC special graphics set when `lineDrawing`, in reverse video when `reverse`.
struct NarrowGlyph {
  char byte = ' ';
  bool lineDrawing = false;
  bool reverse = false;
  friend bool operator==(const NarrowGlyph&, const NarrowGlyph&) = default;
};
NarrowGlyph Cp437ToNarrowGlyph(std::uint8_t code);

}  // namespace halvoren
