/*
 * Tests the text operations through three tables: results, failures and comparisons. Each table
 * has a struct for its cases, a parameterised test that runs one case, and a function that gives
 * the case its name in the test output. Separate tests cover the greatest accepted length, the
 * unchanged arguments and the counting of NUL characters.
 */
#include "text/text.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include "tests/support/failure_code.hpp"
#include "text/failure.hpp"

namespace halvoren {
namespace {

// One operation with the text it must return. The operation is stored as a callable, so it runs
// inside the test body and not while the table is being built; an exception from it then counts
// against that one test.
struct TextCase {
  const char* name;
  std::function<Text()> make;
  Text expected;
};

class TextOperations : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextOperations, GiveTheExpectedText) {
  EXPECT_EQ(GetParam().make(), GetParam().expected) << GetParam().name;
}

// Has static storage, so the lambdas below can use it without capturing it.
const Text kHello = "Hello";

// The cases sit on both sides of each limit. For "Hello", a middle start of 5 still gives "o",
// while 6 is already past the end and gives an empty text. Code 205 is 0xcd, hence the expected
// bytes of the box line. Texts with a NUL inside are built with an explicit length, because a bare
// literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    EdgeRules, TextOperations,
    ::testing::Values(
        TextCase{"Concat", [] { return Concat("ab", "cd"); }, "abcd"},
        TextCase{"ConcatEmpty", [] { return Concat("", ""); }, ""},
        TextCase{"FirstZero", [] { return FirstChars(kHello, 0); }, ""},
        TextCase{"FirstTwo", [] { return FirstChars(kHello, 2); }, "He"},
        TextCase{"FirstAtLength", [] { return FirstChars(kHello, 5); }, "Hello"},
        TextCase{"FirstBeyond", [] { return FirstChars(kHello, 99); }, "Hello"},
        TextCase{"LastZero", [] { return LastChars(kHello, 0); }, ""},
        TextCase{"LastTwo", [] { return LastChars(kHello, 2); }, "lo"},
        TextCase{"LastBeyond", [] { return LastChars(kHello, 99); }, "Hello"},
        TextCase{"MiddleInside", [] { return MiddleChars(kHello, 2, 3); }, "ell"},
        TextCase{"MiddleCutShort", [] { return MiddleChars(kHello, 4, 10); }, "lo"},
        TextCase{"MiddleLastChar", [] { return MiddleChars(kHello, 5, 1); }, "o"},
        TextCase{"MiddleBeyondEnd", [] { return MiddleChars(kHello, 6, 1); }, ""},
        TextCase{"MiddleFarBeyond", [] { return MiddleChars(kHello, 100, 1); }, ""},
        TextCase{"MiddleZeroCount", [] { return MiddleChars(kHello, 1, 0); }, ""},
        TextCase{"UpperOnlyAtoZ", [] { return UpperCased("az-AZ 09\x84\x94{"); },
                 "AZ-AZ 09\x84\x94{"},
        TextCase{"UpperEmpty", [] { return UpperCased(""); }, ""},
        TextCase{"TrimTrailing", [] { return WithoutTrailingSpaces("ab  "); }, "ab"},
        TextCase{"TrimKeepsLeading", [] { return WithoutTrailingSpaces("  ab"); }, "  ab"},
        TextCase{"TrimOnlySpaces", [] { return WithoutTrailingSpaces("    "); }, ""},
        TextCase{"TrimOnlyCode32", [] { return WithoutTrailingSpaces("ab\t"); }, "ab\t"},
        TextCase{"TrimKeepsNulAndFF", [] { return WithoutTrailingSpaces(Text("a\0\xff ", 4)); },
                 Text("a\0\xff", 3)},
        TextCase{"SpacesZero", [] { return Spaces(0); }, ""},
        TextCase{"SpacesThree", [] { return Spaces(3); }, "   "},
        TextCase{"CopiesZero", [] { return Copies(0, 205); }, ""},
        TextCase{"CopiesBoxLine", [] { return Copies(3, 205); }, "\xcd\xcd\xcd"},
        TextCase{"CopiesOfNul", [] { return Copies(2, 0); }, Text(2, '\0')},
        TextCase{"CharTextZero", [] { return CharText(0); }, Text(1, '\0')},
        TextCase{"CharTextA", [] { return CharText(65); }, "A"},
        TextCase{"CharText255", [] { return CharText(255); }, "\xff"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// One call that must fail, with the error code it must carry. The lambdas return nothing, since
// there is no result to look at when the call throws.
struct FailureCase {
  const char* name;
  std::function<void()> call;
  int code;
};

class TextFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(TextFailures, FailWithTheirCode) {
  EXPECT_EQ(testing::FailureCodeOf(GetParam().call), GetParam().code) << GetParam().name;
}

// The case with start 9 and count -1 pins the order of checks in MiddleChars: the count is refused
// before the start is found to be past the end. The cases that are too long exceed the limit by
// exactly one character, so they fail if the comparison is loosened even slightly.
INSTANTIATE_TEST_SUITE_P(
    EdgeRules, TextFailures,
    ::testing::Values(
        FailureCase{"FirstNegative", [] { FirstChars("ab", -1); }, kIllegalFunctionCall},
        FailureCase{"LastNegative", [] { LastChars("ab", -1); }, kIllegalFunctionCall},
        FailureCase{"MiddleStartZero", [] { MiddleChars("ab", 0, 1); }, kIllegalFunctionCall},
        FailureCase{"MiddleStartNegative", [] { MiddleChars("ab", -3, 1); }, kIllegalFunctionCall},
        FailureCase{"MiddleCountNegative", [] { MiddleChars("ab", 1, -1); }, kIllegalFunctionCall},
        FailureCase{"MiddleBeyondCountNegative", [] { MiddleChars("ab", 9, -1); },
                    kIllegalFunctionCall},
        FailureCase{"SpacesNegative", [] { Spaces(-1); }, kIllegalFunctionCall},
        FailureCase{"CopiesNegative", [] { Copies(-1, 65); }, kIllegalFunctionCall},
        FailureCase{"CopiesCodeNegative", [] { Copies(1, -1); }, kIllegalFunctionCall},
        FailureCase{"CopiesCode256", [] { Copies(1, 256); }, kIllegalFunctionCall},
        FailureCase{"CharTextNegative", [] { CharText(-1); }, kIllegalFunctionCall},
        FailureCase{"CharText256", [] { CharText(256); }, kIllegalFunctionCall},
        FailureCase{"ConcatTooLong", [] { Concat(Text(kMaxTextLength, 'a'), "b"); },
                    kOutOfStringSpace},
        FailureCase{"SpacesTooLong", [] { Spaces(kMaxTextLength + 1); }, kOutOfStringSpace},
        FailureCase{"CopiesTooLong", [] { Copies(kMaxTextLength + 1, 205); }, kOutOfStringSpace}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// 32766 characters and one more make exactly 32767, which must still pass; together with the
// ConcatTooLong case this fixes the limit from both sides.
TEST(Concat, UpToTheLimitIsAccepted) {
  EXPECT_EQ(Length(Concat(Text(kMaxTextLength - 1, 'a'), "b")), kMaxTextLength);
}

TEST(SpacesAndCopies, UpToTheLimitAreAccepted) {
  EXPECT_EQ(Length(Spaces(kMaxTextLength)), kMaxTextLength);
  EXPECT_EQ(Length(Copies(kMaxTextLength, 205)), kMaxTextLength);
}

// The results are dropped, because what counts here is that copy still equals original after the
// calls.
TEST(Text, OperationsLeaveTheirArgumentsAlone) {
  const Text original = "abc  ";
  Text copy = original;
  UpperCased(copy);
  WithoutTrailingSpaces(copy);
  FirstChars(copy, 1);
  MiddleChars(copy, 2, 1);
  EXPECT_EQ(copy, original);
}

TEST(Length, CountsEveryCode) {
  EXPECT_EQ(Length(""), 0);
  // The length argument is needed: built from the literal alone, the text would stop at the first
  // NUL and be empty.
  EXPECT_EQ(Length(Text("\0\0\xff", 3)), 3);
}

// Two texts and the expected sign of comparing a with b. The test also compares them the other way
// round, so a pair needs to be listed once only.
struct CompareCase {
  Text a;
  Text b;
  int sign;
};

class CompareTexts : public ::testing::TestWithParam<CompareCase> {};

// A text in a test's name: letters and digits as they are, a space as Space, NUL as Nul, any
// other code as X and its hexadecimal digits; the empty text as Empty.
std::string Spelled(const Text& text) {
  // Without a word for it, an empty text would leave no trace in the test's name.
  if (text.empty()) return "Empty";
  std::string name;
  for (const char c : text) {
    // isalnum is defined for values of unsigned char (and EOF), so a negative char must not reach
    // it; the shift below needs the unsigned value too.
    const auto code = static_cast<unsigned char>(c);
    if (std::isalnum(code)) {
      name += c;
    } else if (c == ' ') {
      name += "Space";
    } else if (c == '\0') {
      name += "Nul";
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      // Two digits, high half first: code 0x7f becomes X7F, and '-' becomes X2D.
      name += {'X', kHex[code >> 4], kHex[code & 15]};
    }
  }
  return name;
}

// Makes the test depend on the sign alone, so CompareText may return a value of any size.
int Sign(int v) {
  return (v > 0) - (v < 0);
}

TEST_P(CompareTexts, OrderByUnsignedCodes) {
  const auto& c = GetParam();
  EXPECT_EQ(Sign(CompareText(c.a, c.b)), c.sign) << '"' << c.a << "\" vs \"" << c.b << '"';
  // Swapping the texts must turn the sign round; for equal texts, -0 is still 0.
  EXPECT_EQ(Sign(CompareText(c.b, c.a)), -c.sign);
}

// "2" comes after "10" because characters are compared, not numbers. The pairs 0x7f with 0x80 and
// 0xff with "z" would come out reversed if the codes were compared as signed char.
INSTANTIATE_TEST_SUITE_P(Rules, CompareTexts,
                         ::testing::Values(CompareCase{"", "", 0}, CompareCase{"12", "12", 0},
                                           CompareCase{"", "a", -1}, CompareCase{"1", "12", -1},
                                           CompareCase{"12", "13", -1}, CompareCase{"2", "10", 1},
                                           CompareCase{" 1", "01", -1},  // space before the digits
                                           CompareCase{"-", "0", -1}, CompareCase{"/", "0", -1},
                                           CompareCase{"9", ":", -1}, CompareCase{"a", "A", 1},
                                           CompareCase{"a ", "a", 1},  // trailing spaces count
                                           CompareCase{"\x7f", "\x80", -1},
                                           CompareCase{"\xff", "z", 1},
                                           CompareCase{Text(1, '\0'), "", 1}),
                         [](const ::testing::TestParamInfo<CompareCase>& param) {
                           // Gives names such as EmptyVsa or aSpaceVsa. Two cases that spell the
                           // same name would clash, as test names within a suite must be unique.
                           return Spelled(param.param.a) + "Vs" + Spelled(param.param.b);
                         });

}  // namespace
}  // namespace halvoren
