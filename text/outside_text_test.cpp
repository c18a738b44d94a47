/*
 * Runs Visible over a table of inputs and compares each result with the exact escaped text.
 */
#include "text/outside_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace halvoren {
namespace {

// The name becomes part of the test's name, so it has to be unique in the table and made of
// characters GoogleTest accepts there.
struct VisibleCase {
  const char* name;
  // A std::string can hold a NUL byte, provided the case gives the length, as the one with a, NUL,
  // b and 0x7f does.
  std::string outside;
  std::string shown;
};

class VisibleText : public ::testing::TestWithParam<VisibleCase> {};

TEST_P(VisibleText, ShowsEveryByteThatIsNotPrintableAscii) {
  EXPECT_EQ(Visible(GetParam().outside), GetParam().shown);
}

// The doubled backslashes in the expected texts are C++ spelling: "\\x1b" is the four characters
// that Visible writes for byte 0x1b.
INSTANTIATE_TEST_SUITE_P(
    Texts, VisibleText,
    ::testing::Values(VisibleCase{"Printable", "UTC xterm-256color Europe/Berlin ~",
                                  "UTC xterm-256color Europe/Berlin ~"},
                      VisibleCase{"Empty", "", ""},
                      VisibleCase{"Escape", "\x1b[2J\x1b]0;x\x07", "\\x1b[2J\\x1b]0;x\\x07"},
                      VisibleCase{"LineBreaks", "UTC\r\nLOCAL", "UTC\\x0d\\x0aLOCAL"},
                      VisibleCase{"NulAndDelete", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
                      // 0x9b is CSI on a terminal that reads 8-bit controls.
                      VisibleCase{"EightBit",
                                  "\x9b"
                                  "2J\xc3\xa9",
                                  "\\x9b2J\\xc3\\xa9"},
                      VisibleCase{"Backslash", "a\\x1b", "a\\x5cx1b"}),
    [](const ::testing::TestParamInfo<VisibleCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace halvoren
