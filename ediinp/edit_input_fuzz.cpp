// libFuzzer target: the fuzz bytes choose a field and a key stream, and the editor runs under
// the same per-key checks as the random test (field_checker.hpp).
//
// Bytes: width, column, mode and text length, the initial text, then one key per byte.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "console/keys.hpp"
#include "ediinp/field_checker.hpp"

namespace {

using halvoren::CharacterKey;
using halvoren::ExtendedKey;
using halvoren::KeyEvent;
namespace scan = halvoren::scan;

// Extended keys for bytes 0x80 to 0x9F: the editor's own, others, and ones the console drops.
constexpr std::uint8_t kExtendedScans[] = {
    scan::kLeft,     scan::kRight,        scan::kHome,   scan::kEnd,    scan::kIns, scan::kDel,
    scan::kCtrlLeft, scan::kCtrlRight,    scan::kUp,     scan::kDown,   scan::kF1,  scan::kPageUp,
    scan::kShiftTab, scan::kKeypadCentre, scan::kCtrlUp, scan::kCtrlEnd};

KeyEvent KeyOf(std::uint8_t byte) {
  if (byte >= 0x80 && byte < 0xA0) return ExtendedKey(kExtendedScans[byte % 16]);
  return CharacterKey(byte);  // 0 to 127 and 160 to 255 as characters
}

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  std::uint8_t Next() { return Empty() ? 0 : data_[at_++]; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input(data, size);
  halvoren::testing::Trial trial;
  trial.width = input.Next() % 78 + 1;
  trial.column = input.Next() % (79 - trial.width) + 1;
  const std::uint8_t setup = input.Next();
  trial.overwriteMode = (setup & 1) != 0 ? -1 : 0;
  trial.colorFlag = (setup & 2) != 0 ? 0 : 1;
  trial.row = (setup >> 2) % 25 + 1;
  const int textLength = input.Next() % (trial.width + 1);
  for (int i = 0; i < textLength; ++i) trial.initial += static_cast<char>(input.Next() % 95 + 32);
  while (!input.Empty()) trial.keys.push_back(KeyOf(input.Next()));

  const std::string violation = halvoren::testing::RunCheckedTrial(trial);
  if (!violation.empty()) {
    std::fprintf(stderr, "%s\n%s\n", violation.c_str(), halvoren::testing::Describe(trial).c_str());
    std::abort();
  }
  return 0;
}
