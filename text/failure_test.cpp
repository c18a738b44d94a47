/*
 * Checks that a Failure reports its code and the matching message, and that the code defaults to
 * 5.
 */
#include "text/failure.hpp"

#include <gtest/gtest.h>

namespace halvoren {
namespace {

TEST(Failure, CarriesItsCodeAndMessage) {
  const Failure failure(kIllegalFunctionCall);
  EXPECT_EQ(failure.Code(), 5);
  EXPECT_STREQ(failure.what(), "Illegal function call");
  EXPECT_STREQ(Failure(kOutOfStringSpace).what(), "Out of string space");
  EXPECT_STREQ(Failure(kTooManyTemporaryTexts).what(), "String formula too complex");
  EXPECT_EQ(Failure().Code(), kIllegalFunctionCall);
  // 99 has no case of its own, so this reaches the default text.
  EXPECT_FALSE(ErrorMessage(99).empty());
}

}  // namespace
}  // namespace halvoren
