#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace halvoren::testing {

// Terminal bytes as readable text for test messages: ESC as \e, other control and 8-bit bytes
// as \xHH, printable ASCII as itself.
inline std::string Printable(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 0x1B) {
      out += "\\e";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace halvoren::testing
