/*
 * Looks an ANSI index up in the PC palette and formats the colour as hexadecimal text; an index
 * outside the palette throws.
 */
#include "tools/screens/cga_palette.hpp"

#include <cstdio>
#include <stdexcept>

#include "terminal/pc_colours.hpp"

namespace halvoren::screens {

std::string CgaColor(int ansiIndex) {
  if (ansiIndex < 0 || ansiIndex >= static_cast<int>(kPcPalette.size())) {
    throw std::out_of_range("no text-mode colour for palette index " + std::to_string(ansiIndex));
  }
  const Rgb rgb = kPcPalette[static_cast<std::size_t>(PcColourOfAnsi(ansiIndex))];
  // Room for '#', six digits and the closing NUL.
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", rgb.red, rgb.green, rgb.blue);
  return text;
}

}  // namespace halvoren::screens
