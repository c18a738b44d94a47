/*
 * Tests that trials and fuzz bytes convert both ways: written trials survive a round trip,
 * arbitrary bytes give a field that fits the screen, and trials that bytes cannot express are
 * refused. Trials are compared through their Describe lines, which also label failures.
 */
#include "ediinp/fuzz_trial.hpp"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/keys.hpp"

namespace halvoren::testing {
namespace {

std::string RoundTrip(const Trial& trial) {
  const std::string bytes = FuzzBytesOf(trial);
  return Describe(
      TrialFromFuzzBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// The seeds must reach the fuzz target as the fields and keys they were written for.
TEST(FuzzTrial, BytesOfATrialReadBackAsTheSameTrial) {
  Trial date;
  date.initial = "05-14-2026";
  date.width = 10;
  Trial widest;
  widest.row = 25;
  widest.column = 1;
  widest.width = 78;
  widest.overwriteMode = -1;
  widest.colorFlag = 0;
  widest.initial = " ~";
  Trial narrowest;
  narrowest.column = 78;
  narrowest.width = 1;
  // Characters 0x7F and 0xA0 lie just outside the 0x80 to 0x9F range kept for extended keys; kLeft
  // and kCtrlEnd are the first and last entries of the table.
  const std::vector<KeyEvent> keys = {
      CharacterKey(0),         CharacterKey(kEsc),          CharacterKey(0x7F),
      CharacterKey(0xA0),      CharacterKey(0xFF),          ExtendedKey(scan::kLeft),
      ExtendedKey(scan::kDel), ExtendedKey(scan::kCtrlEnd), ExtendedKey(scan::kKeypadCentre)};
  for (Trial trial : {date, widest, narrowest}) {
    trial.keys = keys;
    SCOPED_TRACE(Describe(trial));
    EXPECT_EQ(RoundTrip(trial), Describe(trial));
  }
}

// Whatever the bytes, the field fits the screen as the checker needs it: its width and column
// add up to 79 at most, on one of the 25 rows, with a printable text no longer than itself.
TEST(FuzzTrial, EveryInputIsAFieldThatFits) {
  // A fixed seed repeats the same inputs on each run.
  std::mt19937 random(7);
  // The last input gives width 78, column 1 and a text length of 78 % 79 = 78 with no bytes left
  // for it, so the text is 78 spaces.
  std::vector<std::string> inputs = {"", std::string(8, '\xff'), std::string(8, '\0'),
                                     std::string("\x4d\x1f\xff\x4e", 4)};
  for (int i = 0; i < 2000; ++i) {
    std::string bytes(8, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    inputs.push_back(bytes);
  }
  for (const std::string& bytes : inputs) {
    const Trial trial =
        TrialFromFuzzBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    SCOPED_TRACE(Describe(trial));
    EXPECT_GE(trial.width, 1);
    EXPECT_GE(trial.column, 1);
    EXPECT_LE(trial.column + trial.width, 79);
    EXPECT_GE(trial.row, 1);
    EXPECT_LE(trial.row, 25);
    EXPECT_LE(Length(trial.initial), trial.width);
    for (const char c : trial.initial) EXPECT_TRUE(c >= ' ' && c <= '~');
    // One bad input is enough; failures from the rest would only bury it.
    if (::testing::Test::HasFailure()) break;
  }
}

// Each trial breaks one rule: 70 + 10 = 80 passes 79, 3 characters exceed width 2, a tab is not
// printable, 0x80 would read back as an extended key, and kPageDown is not in the table.
TEST(FuzzTrial, ATrialNoBytesGiveIsRefused) {
  Trial beyondTheEnd;
  beyondTheEnd.column = 70;
  beyondTheEnd.width = 10;
  Trial textTooLong;
  textTooLong.width = 2;
  textTooLong.initial = "abc";
  Trial unprintable;
  unprintable.initial = "\t";
  Trial characterOfTheExtendedBytes;
  characterOfTheExtendedBytes.keys = {CharacterKey(0x80)};
  Trial extendedKeyOutsideTheTable;
  extendedKeyOutsideTheTable.keys = {ExtendedKey(scan::kPageDown)};
  for (const Trial& trial : {beyondTheEnd, textTooLong, unprintable, characterOfTheExtendedBytes,
                             extendedKeyOutsideTheTable}) {
    SCOPED_TRACE(Describe(trial));
    EXPECT_THROW(FuzzBytesOf(trial), std::invalid_argument);
  }
}

}  // namespace
}  // namespace halvoren::testing
