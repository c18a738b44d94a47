/*
 * Turns raw bytes into editor trials and trials back into bytes. Reading takes width, column,
 * setup and text length, then the text, and makes a key of each byte left; writing checks the
 * trial first and undoes each step in the same order. The two directions share the constants and
 * the table of extended keys, so a change to one must be matched in the other.
 */
#include "ediinp/fuzz_trial.hpp"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "console/keys.hpp"
#include "console/snapshot.hpp"

namespace halvoren::testing {
namespace {

constexpr std::uint8_t kFirstExtended = 0x80;
constexpr std::uint8_t kExtendedBytes = 0x20;  // 0x80 to 0x9F

// The extended keys the bytes 0x80 to 0x9F stand for, each twice.
constexpr std::uint8_t kExtendedScans[] = {
    scan::kLeft,     scan::kRight,        scan::kHome,   scan::kEnd,    scan::kIns, scan::kDel,
    scan::kCtrlLeft, scan::kCtrlRight,    scan::kUp,     scan::kDown,   scan::kF1,  scan::kPageUp,
    scan::kShiftTab, scan::kKeypadCentre, scan::kCtrlUp, scan::kCtrlEnd};
constexpr std::size_t kScans = std::size(kExtendedScans);

KeyEvent KeyOf(std::uint8_t byte) {
  if (byte >= kFirstExtended && byte - kFirstExtended < kExtendedBytes) {
    // The table has 16 entries and 0x80 is a multiple of 16, so 0x81 and 0x91 both give entry 1,
    // kRight.
    return ExtendedKey(kExtendedScans[byte % kScans]);
  }
  return CharacterKey(byte);  // 0 to 127 and 160 to 255 as characters
}

std::uint8_t ByteOf(const KeyEvent& key) {
  if (key.kind == KeyEvent::Kind::Character) {
    // Such a byte would read back as an extended key.
    if (key.code >= kFirstExtended && key.code - kFirstExtended < kExtendedBytes) {
      throw std::invalid_argument("no fuzz byte stands for this character");
    }
    return key.code;
  }
  const auto* scan = std::find(std::begin(kExtendedScans), std::end(kExtendedScans), key.code);
  if (scan == std::end(kExtendedScans)) {
    throw std::invalid_argument("no fuzz byte stands for this extended key");
  }
  // Of the two bytes for a key this gives the lower, 0x80 to 0x8F.
  return static_cast<std::uint8_t>(kFirstExtended + (scan - std::begin(kExtendedScans)));
}

constexpr int kFirstPrintable = 32;
constexpr int kPrintables = 95;
constexpr int kMostEnd = 79;  // column + width, so that the field ends before column 80

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  // Past the end it gives 0, so an empty input is a trial too: width 1, column 1, row 1, insert
  // mode, no text and no keys.
  std::uint8_t Next() { return Empty() ? 0 : data_[at_++]; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace

Trial TrialFromFuzzBytes(const std::uint8_t* data, std::size_t size) {
  Input input(data, size);
  Trial trial;
  trial.width = input.Next() % (kMostEnd - 1) + 1;
  // The range depends on the width, so that is read first: width 78 leaves 79 - 78 = 1 choice,
  // column 1.
  trial.column = input.Next() % (kMostEnd - trial.width) + 1;
  const std::uint8_t setup = input.Next();
  trial.overwriteMode = (setup & 1) != 0 ? -1 : 0;
  trial.colorFlag = (setup & 2) != 0 ? 0 : 1;
  trial.row = (setup >> 2) % kRows + 1;
  const int textLength = input.Next() % (trial.width + 1);
  for (int i = 0; i < textLength; ++i) {
    trial.initial += static_cast<char>(input.Next() % kPrintables + kFirstPrintable);
  }
  while (!input.Empty()) trial.keys.push_back(KeyOf(input.Next()));
  return trial;
}

std::string FuzzBytesOf(const Trial& trial) {
  if (trial.width < 1 || trial.width > kMostEnd - 1 || trial.column < 1 ||
      trial.column + trial.width > kMostEnd || trial.row < 1 || trial.row > kRows ||
      Length(trial.initial) > trial.width) {
    throw std::invalid_argument("no fuzz bytes give this field");
  }
  std::string bytes;
  bytes += static_cast<char>(trial.width - 1);
  bytes += static_cast<char>(trial.column - 1);
  // Row 25 with overwrite and flag 0 gives 1 | 2 | 24 << 2 = 99, which fits a byte.
  bytes += static_cast<char>((trial.overwriteMode != 0 ? 1 : 0) | (trial.colorFlag == 0 ? 2 : 0) |
                             (trial.row - 1) << 2);
  bytes += static_cast<char>(Length(trial.initial));
  for (const char c : trial.initial) {
    const int code = static_cast<unsigned char>(c);
    if (code < kFirstPrintable || code >= kFirstPrintable + kPrintables) {
      throw std::invalid_argument("no fuzz byte stands for this character of the text");
    }
    bytes += static_cast<char>(code - kFirstPrintable);
  }
  for (const KeyEvent& key : trial.keys) bytes += static_cast<char>(ByteOf(key));
  return bytes;
}

}  // namespace halvoren::testing
