#include "tools/screens/cga_palette.hpp"

#include <array>
#include <stdexcept>

namespace halvoren::screens {

std::string CgaColor(int ansiIndex) {
  // In ANSI order: black, red, green, brown, blue, magenta, cyan, light grey, then the bright
  // eight.
  static constexpr std::array<const char*, 16> kPalette = {
      "#000000", "#AA0000", "#00AA00", "#AA5500", "#0000AA", "#AA00AA", "#00AAAA", "#AAAAAA",
      "#555555", "#FF5555", "#55FF55", "#FFFF55", "#5555FF", "#FF55FF", "#55FFFF", "#FFFFFF"};
  if (ansiIndex < 0 || ansiIndex >= static_cast<int>(kPalette.size())) {
    throw std::out_of_range("no text-mode colour for palette index " + std::to_string(ansiIndex));
  }
  return kPalette[static_cast<size_t>(ansiIndex)];
}

}  // namespace halvoren::screens
