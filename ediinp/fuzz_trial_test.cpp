#include "ediinp/fuzz_trial.hpp"

#include <gtest/gtest.h>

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
