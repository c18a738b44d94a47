#pragma once

#include <string>

namespace halvoren::screens {

// The colour a PC text screen shows for an emulator's palette index 0 to 15, as "#RRGGBB":
// the CGA/VGA text palette, in which colour 3 of the ANSI order is brown, not dark yellow.
std::string CgaColor(int ansiIndex);

// The colours for the terminal's own defaults, which the program never leaves on screen.
inline constexpr const char* kDefaultForeground = "#AAAAAA";
inline constexpr const char* kDefaultBackground = "#000000";

}  // namespace halvoren::screens
