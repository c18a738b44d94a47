#pragma once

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

}  // namespace halvoren
