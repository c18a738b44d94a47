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

}  // namespace
}  // namespace halvoren
