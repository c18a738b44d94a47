#include "terminal/pc_colours.hpp"

#include <gtest/gtest.h>

namespace halvoren {
namespace {

TEST(AnsiColourOfPc, SwapsBlueAndRedAndKeepsTheBrightBit) {
  // PC: black, blue, green, cyan, red, magenta, brown, light grey, then the bright eight.
  constexpr int kAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) {
    EXPECT_EQ(AnsiColourOfPc(pc), kAnsi[pc]) << "PC colour " << pc;
    EXPECT_EQ(PcColourOfAnsi(kAnsi[pc]), pc) << "ANSI colour " << kAnsi[pc];
  }
}

// Each colour's red, green and blue bits at two thirds of full; the bright ones add a third to
// each; brown takes only a third of green.
TEST(PcPalette, IsTheTextModePalette) {
  for (int pc = 0; pc < 16; ++pc) {
    const auto level = [pc](int bit) {
      const int on = (pc >> bit) & 1;
      return static_cast<std::uint8_t>(on * 0xAA + ((pc & 8) ? 0x55 : 0));
    };
    Rgb expected{level(2), level(1), level(0)};
    if (pc == 6) expected.green = 0x55;
    EXPECT_EQ(kPcPalette[static_cast<std::size_t>(pc)], expected) << "PC colour " << pc;
  }
}

}  // namespace
}  // namespace halvoren
