/*
 * Stores texts as long as, shorter than and longer than the width in one field and checks what it
 * holds after each.
 */
#include "text/fixed_text.hpp"

#include <gtest/gtest.h>

namespace halvoren {
namespace {

TEST(FixedText, KeepsExactlyItsWidth) {
  FixedText<8> field;
  EXPECT_EQ(field.Get(), "        ");
  field = "12-25-95";
  EXPECT_EQ(field.Get(), "12-25-95");
  field = "1-2";
  EXPECT_EQ(field.Get(), "1-2     ");
  field = "123456789";
  // The ninth character is cut off.
  EXPECT_EQ(field.Get(), "12345678");
  field = "";
  EXPECT_EQ(field.Get(), "        ");
  EXPECT_EQ(FixedText<5>::Width(), 5);
}

}  // namespace
}  // namespace halvoren
