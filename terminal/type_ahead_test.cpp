#include "terminal/type_ahead.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace halvoren {
namespace {

KeyEvent Key(int n) {
  return CharacterKey(static_cast<std::uint8_t>(n));
}

std::vector<int> TakeAll(TypeAhead& typeAhead) {
  std::vector<int> taken;
  while (const auto key = typeAhead.Take()) taken.push_back(key->code);
  return taken;
}

// The tone of a burst dropped is the editor's refusal tone: 900 Hz for one tick, 56.642 ms.
TEST(TypeAhead, TheToneOfKeysDroppedIsTheRefusalTone) {
  const DroppedKeysTone tone;
  EXPECT_EQ(tone.frequency, 900);
  EXPECT_EQ(tone.length, std::chrono::microseconds(56642));
}

TEST(TypeAhead, KeepsSixteenKeysInOrderAndDropsTheRest) {
  TypeAhead typeAhead;
  for (int n = 1; n <= 40; ++n) typeAhead.Add(Key(n), false);
  std::vector<int> expected;
  for (int n = 1; n <= 16; ++n) expected.push_back(n);
  EXPECT_EQ(TakeAll(typeAhead), expected);
  EXPECT_TRUE(typeAhead.Empty());
}

TEST(TypeAhead, WhileARefusalSoundsKeepsSixOfTheSameKey) {
  struct Case {
    std::size_t already;  // keys 'a' waiting before
    int key;              // the key added
    bool refusing;
    bool kept;
  } cases[] = {{0, 'a', true, true},   {5, 'a', true, true},   {6, 'a', true, false},
               {6, 'a', false, true},  {15, 'a', false, true}, {16, 'a', false, false},
               {10, 'a', true, false}, {6, 'b', true, true},   {15, 'b', true, true},
               {16, 'b', true, false}, {16, 'b', false, false}};
  for (const Case& c : cases) {
    TypeAhead typeAhead;
    for (std::size_t i = 0; i < c.already; ++i) typeAhead.Add(Key('a'), false);
    typeAhead.Add(Key(c.key), c.refusing);
    EXPECT_EQ(typeAhead.Size(), c.already + (c.kept ? 1 : 0))
        << c.already << " waiting, key " << char(c.key) << ", refusing " << c.refusing;
    EXPECT_EQ(typeAhead.TakeToneDue(), !c.kept) << c.already << " waiting";
  }
}

TEST(TypeAhead, OneToneForABurstHoweverLongAndOneForTheNext) {
  TypeAhead typeAhead;
  std::vector<int> taken;
  for (int n = 0; n < 16; ++n) typeAhead.Add(Key(n), false);
  EXPECT_FALSE(typeAhead.TakeToneDue()) << "nothing dropped yet";
  int tones = 0;
  // A flood: the program takes a key now and then, and runs the type-ahead empty.
  for (int n = 16; n < 100'000; ++n) {
    typeAhead.Add(Key(n), false);
    if (typeAhead.TakeToneDue()) ++tones;
    if (n % 1000 == 0) {
      if (const auto key = typeAhead.Take()) taken.push_back(key->code);
    }
  }
  EXPECT_EQ(tones, 1);
  for (const int code : TakeAll(typeAhead)) taken.push_back(code);
  std::vector<int> first16;
  for (int n = 0; n < 16; ++n) first16.push_back(n);
  EXPECT_EQ(taken, first16) << "nothing of the burst after it filled the type-ahead";

  typeAhead.EndBurst();
  typeAhead.Add(Key('a'), false);
  EXPECT_EQ(typeAhead.Size(), 1u) << "the next burst finds room";
  for (int n = 0; n < 16; ++n) typeAhead.Add(Key(n), false);
  EXPECT_TRUE(typeAhead.TakeToneDue()) << "the next burst has its own tone";
}

TEST(TypeAhead, DroppingOnlyARepeatLetsOtherKeysOfTheBurstIn) {
  TypeAhead typeAhead;
  for (int n = 0; n < 7; ++n) typeAhead.Add(Key('x'), true);
  EXPECT_TRUE(typeAhead.TakeToneDue());
  typeAhead.Take();
  typeAhead.Add(Key('h'), true);
  EXPECT_EQ(TakeAll(typeAhead), (std::vector<int>{'x', 'x', 'x', 'x', 'x', 'h'}));
  EXPECT_FALSE(typeAhead.TakeToneDue());
}

// A key held on a field that refuses it, at 30 repeats a second, against the program taking
// one key per 57 ms refusal tone: within half a second of the release it has stopped.
TEST(TypeAhead, AHeldKeyStopsActingWithinHalfASecondOfItsRelease) {
  constexpr int kRepeatMs = 33;
  constexpr int kToneMs = 57;
  constexpr int kHeldMs = 10'000;
  for (int phase = 0; phase < kRepeatMs; phase += 3) {  // the release at any point of a repeat
    TypeAhead typeAhead;
    int nextRepeat = phase;
    int toneEnds = -1;     // the refusal tone sounding until then
    int lastToneEnd = -1;  // the end of the last refusal of the held key
    int pending = 0;       // repeats the kernel holds until the program reads
    bool inHand = false;   // a key taken and refused, its tone waiting for the one before
    for (int now = 0; now < kHeldMs + 5'000; ++now) {
      if (now < kHeldMs && now == nextRepeat) {
        ++pending;
        nextRepeat += kRepeatMs;
      }
      if (now < toneEnds) continue;  // the program waits for the sounding tone to end
      if (inHand) {                  // then starts the refusal's tone and returns at once
        toneEnds = now + kToneMs;
        lastToneEnd = toneEnds;
        inHand = false;
      }
      // It reads what is pending, while the tone sounds, and takes the next key.
      for (; pending > 0; --pending) typeAhead.Add(Key('x'), now < toneEnds);
      inHand = typeAhead.Take().has_value();
    }
    EXPECT_LE(lastToneEnd - kHeldMs, 500) << "release at phase " << phase;
    EXPECT_GT(lastToneEnd, kHeldMs);  // it did act until the release
  }
}

}  // namespace
}  // namespace halvoren
