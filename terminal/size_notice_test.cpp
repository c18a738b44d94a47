/*
 * Compares the notice's exact text for five terminal sizes, all too small for the screen.
 */
#include "terminal/size_notice.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/printable_bytes.hpp"

namespace halvoren {
namespace {

using testing::Printable;

TEST(SizeNotice, WrapsItsWordsToANarrowTerminal) {
  struct Case {
    int rows, columns;
    std::string lines;
  };
  // At 40 columns the first line has 37 characters and a bare "80" would just fit, but the size
  // moves down whole. At 20 columns, lines of exactly 20 are kept.
  const Case cases[] = {
      {24, 79, "Halvoren needs a terminal of at least 80 x 24; this one is 79 x 24."},
      {10, 40, "Halvoren needs a terminal of at least\r\n80 x 24; this one is 40 x 10."},
      {10, 20, "Halvoren needs a\r\nterminal of at least\r\n80 x 24; this one is\r\n20 x 10."},
      // No more lines than the terminal has rows, so that nothing scrolls.
      {2, 20, "Halvoren needs a\r\nterminal of at least"},
      {1, 8, "Halvoren"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Printable(SizeNoticeLines(c.rows, c.columns)), Printable(c.lines))
        << c.rows << "x" << c.columns;
  }
}

}  // namespace
}  // namespace halvoren
