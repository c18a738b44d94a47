#pragma once

#include <array>
#include <cstdint>

namespace halvoren {

// The ANSI colour number (0 to 7, the bright ones 8 to 15) of a PC text colour (0 to 15). PC
// colour numbers run blue-green-red from bit 0, ANSI ones red-green-blue; bit 3 is the bright
// one in both. The swap is its own inverse.
constexpr int AnsiColourOfPc(int pc) {
  return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2) | (pc & 8);
}
constexpr int PcColourOfAnsi(int ansi) {
  return AnsiColourOfPc(ansi);
}

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The colours of a PC's text screen (CGA, and VGA in text mode), by PC colour number: colour 6
// is brown, not dark yellow.
inline constexpr std::array<Rgb, 16> kPcPalette = {{
    {0x00, 0x00, 0x00},  // black
    {0x00, 0x00, 0xAA},  // blue
    {0x00, 0xAA, 0x00},  // green
    {0x00, 0xAA, 0xAA},  // cyan
    {0xAA, 0x00, 0x00},  // red
    {0xAA, 0x00, 0xAA},  // magenta
    {0xAA, 0x55, 0x00},  // brown
    {0xAA, 0xAA, 0xAA},  // light grey
    {0x55, 0x55, 0x55},  // dark grey
    {0x55, 0x55, 0xFF},  // light blue
    {0x55, 0xFF, 0x55},  // light green
    {0x55, 0xFF, 0xFF},  // light cyan
    {0xFF, 0x55, 0x55},  // light red
    {0xFF, 0x55, 0xFF},  // light magenta
    {0xFF, 0xFF, 0x55},  // yellow
    {0xFF, 0xFF, 0xFF},  // white
}};

}  // namespace halvoren
