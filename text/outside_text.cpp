/*
 * Passes printable ASCII through and writes the other bytes, and the backslash, as four-character
 * escapes.
 */
#include "text/outside_text.hpp"

namespace halvoren {

std::string Visible(std::string_view outside) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(outside.size());
  for (const char c : outside) {
    // Unsigned, so that a byte from 0x80 up cannot give a negative index into kHex.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
      shown += c;
    } else {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xf];
    }
  }
  return shown;
}

}  // namespace halvoren
