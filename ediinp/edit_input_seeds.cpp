// Writes the editor fuzz target's first corpus into a directory: the program's own two fields
// as they are edited (the date and the time, prefilled, changed with every kind of key), and
// the narrowest and the widest field, one file each.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "console/keys.hpp"
#include "ediinp/fuzz_trial.hpp"

namespace {

using halvoren::CharacterKey;
using halvoren::ExtendedKey;
using halvoren::KeyEvent;
using halvoren::testing::Trial;
namespace scan = halvoren::scan;

// The cast to an unsigned byte keeps a character above 127 from going in as a negative number
// where char is signed.
std::vector<KeyEvent> Typed(const std::string& text) {
  std::vector<KeyEvent> keys;
  for (const char c : text) keys.push_back(CharacterKey(static_cast<std::uint8_t>(c)));
  return keys;
}

std::vector<KeyEvent> Joined(std::initializer_list<std::vector<KeyEvent>> parts) {
  std::vector<KeyEvent> keys;
  for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

// push_back copies the trial, so `date` and `time` are altered and pushed again. Whatever is not
// set anew carries over to the next seed.
std::vector<Trial> Seeds() {
  const KeyEvent ctrlY = CharacterKey(halvoren::kCtrlY);
  const KeyEvent backspace = CharacterKey(halvoren::kBackspace);
  const KeyEvent esc = CharacterKey(halvoren::kEsc);
  const auto key = [](std::uint8_t scanCode) { return ExtendedKey(scanCode); };
  Trial date;
  date.row = 6;
  date.column = 51;
  date.width = 10;
  date.initial = "05-14-2026";
  // Copied before `date` gets any keys, so `time` takes over only the column and the defaults.
  Trial time = date;
  time.row = 11;
  time.width = 5;
  time.initial = "09:41";

  std::vector<Trial> seeds;
  seeds.push_back(date);  // Enter alone
  date.keys = Joined({{ctrlY}, Typed("12-24-2026")});
  seeds.push_back(date);
  date.keys = Joined({{key(scan::kHome), key(scan::kIns)},
                      Typed("0"),
                      {key(scan::kCtrlRight)},
                      Typed("3"),
                      {key(scan::kEnd), backspace, backspace, key(scan::kLeft), key(scan::kDel),
                       key(scan::kCtrlLeft), key(scan::kRight)}});
  seeds.push_back(date);
  // None of these keys changes the text: the editor refuses Up, F1 and character 0 with a tone,
  // the console drops the keypad centre key, and Esc ends the edit.
  date.keys = {key(scan::kUp), key(scan::kF1), key(scan::kKeypadCentre), CharacterKey(0), esc};
  seeds.push_back(date);
  time.keys = Joined({{ctrlY}, Typed("14.30")});
  seeds.push_back(time);
  // The cursor opens behind a full text, so "1", both Rights and "x" are refused. Ins then returns
  // to insert mode, and "2" typed at Home gives "209:4", pushing the last digit out.
  time.overwriteMode = -1;
  time.keys = Joined({Typed("1"),
                      {key(scan::kRight), key(scan::kRight)},
                      Typed("x"),
                      {key(scan::kIns), key(scan::kHome)},
                      Typed("2")});
  seeds.push_back(time);
  Trial narrowest;
  narrowest.width = 1;
  narrowest.column = 1;
  narrowest.row = 25;
  // "a" fills the only cell and "b" is refused. Backspace empties the field, the first Right pads
  // it with a space, and the second Right is refused because the text is as long as the field
  // again.
  narrowest.keys = Joined({Typed("ab"), {backspace, key(scan::kRight), key(scan::kRight)}});
  seeds.push_back(narrowest);
  Trial widest;
  widest.width = 78;
  widest.column = 1;
  widest.row = 1;
  widest.colorFlag = 0;
  widest.initial = "a few words  with   gaps";
  widest.keys = {key(scan::kCtrlRight), key(scan::kCtrlRight), key(scan::kCtrlLeft),
                 key(scan::kEnd),       key(scan::kRight),     ctrlY};
  seeds.push_back(widest);
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: edit_input_seeds DIRECTORY\n");
    return 2;
  }
  int written = 0;
  for (const Trial& trial : Seeds()) {
    // The directory must exist already, as a file stream does not create one. Binary mode keeps
    // the bytes as they are on platforms that translate line ends.
    std::ofstream out(std::string(argv[1]) + "/seed-" + std::to_string(written++),
                      std::ios::binary);
    out << halvoren::testing::FuzzBytesOf(trial);
    // A failed open also leaves the stream in a failed state, so this one test covers both opening
    // and writing.
    if (!out) {
      std::perror(argv[1]);
      return 1;
    }
  }
  std::printf("%d seeds written to %s\n", written, argv[1]);
  return 0;
}
