#pragma once

namespace halvoren::e2e {

// The emulator's palette index of a PC text colour. The PC numbers blue as 1 and red as 4,
// ANSI the other way round; PC 8 to 15 are the bright ANSI colours 8 to 15.
constexpr int AnsiIndexOfPcColor(int pc) {
  return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2) | (pc & 8);
}

static_assert(AnsiIndexOfPcColor(1) == 4);    // blue
static_assert(AnsiIndexOfPcColor(3) == 6);    // cyan
static_assert(AnsiIndexOfPcColor(4) == 1);    // red
static_assert(AnsiIndexOfPcColor(14) == 11);  // yellow
static_assert(AnsiIndexOfPcColor(7) == 7);    // light grey

}  // namespace halvoren::e2e
