// Random key streams over random fields, checked after every key (see field_checker.hpp).

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "console/keys.hpp"
#include "ediinp/field_checker.hpp"

namespace halvoren::testing {
namespace {

// The weight belongs to the whole group: a draw picks a group first and then one of its keys
// evenly. Adding a key to a group makes its neighbours rarer but leaves the other groups' shares
// alone.
struct WeightedKeys {
  std::vector<KeyEvent> keys;
  int weight;
};

// Mostly editing keys and typing, so that streams get long; a few Enter and Esc to end some
// early; keys outside the table and keys the console drops among them.
const std::vector<WeightedKeys>& KeyPool() {
  // The weights add up to 95, so a key is Enter or Esc about once in 95 draws, and roughly half of
  // the 60-key streams contain neither.
  static const std::vector<WeightedKeys> pool{
      {{ExtendedKey(scan::kLeft), ExtendedKey(scan::kRight), ExtendedKey(scan::kHome),
        ExtendedKey(scan::kEnd), ExtendedKey(scan::kCtrlLeft), ExtendedKey(scan::kCtrlRight),
        ExtendedKey(scan::kDel), ExtendedKey(scan::kIns), CharacterKey(kBackspace)},
       40},
      {{CharacterKey(kCtrlY)}, 2},
      {{CharacterKey(' '), CharacterKey('a'), CharacterKey('Z'), CharacterKey('1'),
        CharacterKey('-'), CharacterKey('~'), CharacterKey(' ')},
       40},
      {{ExtendedKey(scan::kUp), ExtendedKey(scan::kDown), ExtendedKey(scan::kF1),
        ExtendedKey(scan::kPageUp), ExtendedKey(scan::kShiftTab), ExtendedKey(scan::kCtrlEnd),
        CharacterKey(9), CharacterKey(31), CharacterKey(127), CharacterKey(200), CharacterKey(255),
        CharacterKey(0), CharacterKey(3)},
       8},
      {{ExtendedKey(scan::kKeypadCentre), ExtendedKey(scan::kCtrlUp), ExtendedKey(scan::kCtrlDown)},
       4},
      {{CharacterKey(kEnter), CharacterKey(kEsc)}, 1},
  };
  return pool;
}

class TrialMaker {
 public:
  // The weights are collected in the order of KeyPool(), so the number group_ draws is directly
  // the index of a group in the pool.
  explicit TrialMaker(unsigned seed) : random_(seed) {
    std::vector<int> weights;
    for (const WeightedKeys& group : KeyPool()) weights.push_back(group.weight);
    group_ = std::discrete_distribution<int>(weights.begin(), weights.end());
  }

  // Every draw comes from the one generator, so a trial depends on all draws before it. Adding,
  // dropping or reordering a draw here changes all later trials of the same seed.
  Trial Next() {
    Trial trial;
    trial.width = Between(1, 78);
    // Keeps width + column at 79 or less, the limit EditInput accepts: width 78 leaves only column
    // 1, and width 10 allows columns up to 69, with the last cell on column 78.
    trial.column = Between(1, 79 - trial.width);
    trial.row = Between(1, 25);
    trial.overwriteMode = Between(0, 1) == 0 ? 0 : -1;
    constexpr int kFlags[] = {1, -1, 0, 7};
    trial.colorFlag = kFlags[Between(0, 3)];
    const int initialLength = Between(0, trial.width);
    // About one character in three is a space, which gives the word moves gaps to work on. The
    // text is never longer than the width, so the call is not refused for it.
    for (int i = 0; i < initialLength; ++i) {
      trial.initial += Between(0, 2) == 0 ? ' ' : static_cast<char>(Between(33, 126));
    }
    const int keyCount = Between(0, 60);
    for (int i = 0; i < keyCount; ++i) trial.keys.push_back(NextKey());
    return trial;
  }

 private:
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  KeyEvent NextKey() {
    const std::vector<KeyEvent>& group = KeyPool()[static_cast<std::size_t>(group_(random_))].keys;
    return group[static_cast<std::size_t>(Between(0, static_cast<int>(group.size()) - 1))];
  }

  std::mt19937 random_;
  std::discrete_distribution<int> group_;
};

TEST(EditInputRandomTest, InvariantsHoldAfterEveryKeyOfRandomStreams) {
  constexpr unsigned kSeed = 20240611;
  constexpr int kTrials = 6000;
  TrialMaker maker(kSeed);
  for (int i = 0; i < kTrials; ++i) {
    const Trial trial = maker.Next();
    const std::string violation = RunCheckedTrial(trial);
    ASSERT_EQ(violation, "") << "trial " << i << ": " << Describe(trial);
  }
}

}  // namespace
}  // namespace halvoren::testing
