#include "terminal/key_input.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.hpp"

namespace halvoren {
namespace {

using std::chrono::milliseconds;

const TimePoint kStart = TimePoint{} + std::chrono::hours(1);
const KeyEvent kEscKey = CharacterKey(kEsc);

std::vector<KeyEvent> TakeAll(KeyInput& input, TimePoint now) {
  std::vector<KeyEvent> keys;
  while (const auto key = input.Take(now, false)) keys.push_back(*key);
  return keys;
}

TEST(KeyInput, ALoneEscIsTheEscKeyOnceItsWaitRunsOutFromTheLastByte) {
  KeyInput input({});
  input.Feed("\x1b", kStart);
  EXPECT_FALSE(input.Ready());
  EXPECT_EQ(input.WaitEnds(), kStart + kEscapeTimeout);
  EXPECT_EQ(input.Take(kStart + kEscapeTimeout - milliseconds(1), false), std::nullopt);
  EXPECT_EQ(input.Take(kStart + kEscapeTimeout, false), kEscKey);
  EXPECT_EQ(input.WaitEnds(), std::nullopt) << "nothing waits any more";

  // A second byte of the sequence starts the wait again.
  input.Feed("\x1b", kStart);
  input.Feed("[1;", kStart + milliseconds(80));
  EXPECT_EQ(input.WaitEnds(), kStart + milliseconds(80) + kEscapeTimeout);
  EXPECT_EQ(input.Take(kStart + milliseconds(150), false), std::nullopt);
  input.Feed("5D", kStart + milliseconds(160));
  EXPECT_EQ(TakeAll(input, kStart + milliseconds(160)),
            std::vector<KeyEvent>{ExtendedKey(scan::kCtrlLeft)});
}

TEST(KeyInput, AnEndedInputGivesTheWaitingEscAtOnce) {
  KeyInput input({});
  input.Feed("a\x1b", kStart);
  EXPECT_EQ(input.Take(kStart, true), CharacterKey('a'));
  EXPECT_EQ(input.Take(kStart, true), kEscKey);
  EXPECT_EQ(input.Take(kStart, true), std::nullopt);
}

TEST(KeyInput, WhileAToneSoundsAKeyHeldDownIsKeptOnlyAFewTimes) {
  const struct {
    milliseconds fedAt;  // after the start of a tone of 57 ms
    std::size_t kept;
  } cases[] = {{milliseconds(0), TypeAhead::kMostKeysWhileRefusing},
               {milliseconds(56), TypeAhead::kMostKeysWhileRefusing},
               {milliseconds(57), TypeAhead::kMostKeys}};
  for (const auto& c : cases) {
    KeyInput input({});
    input.ToneUntil(kStart + milliseconds(57));
    input.Feed(std::string(40, 'x'), kStart + c.fedAt);
    EXPECT_EQ(TakeAll(input, kStart + c.fedAt).size(), c.kept) << c.fedAt.count() << " ms";
    EXPECT_TRUE(input.TakeToneDue()) << "the rest was dropped with one tone";
    EXPECT_FALSE(input.TakeToneDue());
  }
}

// A paste into a field that refuses every key: the program takes one key per refusal tone of
// 57 ms and reads what came meanwhile. However the kernel cuts the paste into reads, and
// however long the program stays away short of the pause that ends a burst, one tone sounds
// for the rest beyond the sixteen keys that fit (and the one taken before they filled the
// type-ahead, where the first reads are short). After a pause of 100 ms the place taken since
// is filled again, with a tone of its own.
TEST(KeyInput, APasteSoundsOneToneHoweverItIsCutIntoReads) {
  constexpr milliseconds kTone{57};
  const struct {
    std::size_t pasted;
    std::size_t perRead;
    milliseconds apart;  // from one read to the next
    int tones;
    std::size_t kept;
  } cases[] = {
      {64 << 10, 1, milliseconds(0), 1, 17},           {64 << 10, 7, milliseconds(1), 1, 17},
      {64 << 10, 4096, milliseconds(57), 1, 16},       {64 << 10, 4096, milliseconds(99), 1, 16},
      {1 << 20, 65536, milliseconds(20), 1, 16},       {1 << 20, 65536, milliseconds(99), 1, 16},
      {64 << 10, 16384, milliseconds(100), 4, 16 + 3}, {64, 20, milliseconds(100), 4, 16 + 3}};
  for (const auto& c : cases) {
    KeyInput input({});
    std::string paste;
    while (paste.size() < c.pasted) paste += "The quick brown fox jumps over the lazy dog. ";
    paste.resize(c.pasted);
    TimePoint now = kStart;
    TimePoint toneEnds = kStart;
    int tones = 0;
    std::size_t kept = 0;
    for (std::size_t read = 0; read < paste.size(); read += c.perRead) {
      input.Feed(std::string_view(paste).substr(read, c.perRead), now);
      if (input.TakeToneDue()) ++tones;
      if (now >= toneEnds && input.Take(now, false)) {
        ++kept;
        toneEnds = now + kTone;  // its refusal
        input.ToneUntil(toneEnds);
      }
      now += c.apart;
    }
    kept += TakeAll(input, now).size();
    const auto what = ::testing::Message() << c.pasted << " bytes in reads of " << c.perRead << ", "
                                           << c.apart.count() << " ms apart";
    EXPECT_EQ(tones, c.tones) << what;
    EXPECT_EQ(kept, c.kept) << what;
  }
}

TEST(KeyInput, AnswersToQueriesAreTakenApartFromTheKeys) {
  KeyInput input({});
  input.Feed("a\x1b[?2026;2$yb\x1bP1$r2 q\x1b\\c", kStart);
  EXPECT_EQ(TakeAll(input, kStart),
            (std::vector<KeyEvent>{CharacterKey('a'), CharacterKey('b'), CharacterKey('c')}));
  EXPECT_EQ(input.TakeModeReport(), (KeyDecoder::ModeReport{2026, 2}));
  EXPECT_EQ(input.TakeModeReport(), std::nullopt);
  EXPECT_EQ(input.TakeSettingReport(), (KeyDecoder::SettingReport{true, "2 q"}));
  EXPECT_EQ(input.TakeSettingReport(), std::nullopt);
}

TEST(KeyInput, ReadsDelAsBackspaceOnlyWhereItIsTheTerminalsEraseCharacter) {
  for (const std::uint8_t erase : {0x7F, 0x08}) {
    KeyDecoder::Options options;
    options.eraseByte = erase;
    KeyInput input(options);
    input.Feed("\x7f", kStart);
    EXPECT_EQ(input.Take(kStart, false) == CharacterKey(kBackspace), erase == 0x7F)
        << "erase " << int{erase};
  }
}

}  // namespace
}  // namespace halvoren
