#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace halvoren {

// The Unicode code point of a code page 437 character (0 and 255 show as a blank).
char32_t Cp437ToUnicode(std::uint8_t code);
// The code page 437 code of a Unicode code point, where there is one.
std::optional<std::uint8_t> UnicodeToCp437(char32_t codePoint);
// Appends the UTF-8 encoding of a code point.
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace halvoren
