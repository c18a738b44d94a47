// Bytes the terminal receives for single keys of the field editor: the console's update after
// the key, as the real renderer sends it, measured against the snapshot before the key.

#include <cstdio>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/console_backend.hpp"
#include "console/keys.hpp"
#include "terminal/renderer.hpp"
#include "ediinp/edit_input.hpp"

namespace halvoren {
namespace {

// A backend whose snapshots go through a real Renderer. A script step without a key makes the
// console find no key, so the editor waits and the console shows its screen: that is where a
// measurement begins and ends.
class RenderingBackend : public ConsoleBackend {
 public:
  void Script(const std::vector<std::optional<KeyEvent>>& steps) {
    steps_.assign(steps.begin(), steps.end());
  }
  const std::vector<std::string>& Updates() const { return updates_; }

  std::optional<KeyEvent> PollKey() override {
    if (steps_.empty()) return std::nullopt;
    const std::optional<KeyEvent> step = steps_.front();
    steps_.pop_front();
    return step;
  }
  void Show(const Snapshot& snapshot) override { updates_.push_back(renderer_.Render(snapshot)); }
  void Repaint(const Snapshot& snapshot) override {
    renderer_.Invalidate();
    Show(snapshot);
  }
  void SleepUntilInput(std::optional<TimePoint>) override {
    if (steps_.empty()) throw std::logic_error("the script ended without Enter");
  }
  void SleepUntil(TimePoint until) override { now_ = until; }
  TimePoint Now() override { return now_; }
  void Bell() override {}
  void StartTone(int, std::chrono::microseconds) override {}
  void StopTone() override {}

 private:
  Renderer renderer_{TerminalTraits{}};
  std::deque<std::optional<KeyEvent>> steps_;
  std::vector<std::string> updates_;
  TimePoint now_{};
};

constexpr std::optional<KeyEvent> kShowTheScreen = std::nullopt;

struct Measure {
  const char* what;
  Text text;                      // the field's text at the call; the field is 10 wide
  std::vector<KeyEvent> prepare;  // keys before the measured one
  KeyEvent key;
  std::size_t aim;
};

// The date field as the program edits it: cyan on blue, row 6, column 51, width 10.
std::string BytesOfKey(const Measure& measure) {
  RenderingBackend backend;
  Console console(backend);
  console.SetColor(3, 1);
  console.ClearScreen();
  console.Locate(6, 51);

  std::vector<std::optional<KeyEvent>> steps(measure.prepare.begin(), measure.prepare.end());
  steps.insert(steps.end(), {kShowTheScreen, measure.key, kShowTheScreen, CharacterKey(kEnter)});
  backend.Script(steps);

  EdiinpState module;
  int length = 10;
  Text text = measure.text;
  EditInput(console, module, length, text, 1);
  // Update 0 repaints the whole screen before the key; update 1 is the key's own.
  if (backend.Updates().size() != 2) throw std::logic_error("expected two updates");
  return backend.Updates()[1];
}

std::string Escaped(const std::string& bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    if (c == 0x1b) {
      shown += "\\e";
    } else if (c < 32 || c >= 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      shown += hex;
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

}  // namespace
}  // namespace halvoren

int main() {
  using namespace halvoren;
  const KeyEvent home = ExtendedKey(scan::kHome);
  const KeyEvent right = ExtendedKey(scan::kRight);
  const Measure measures[] = {
      {"one character typed at the end of a field", "12-31-209", {}, CharacterKey('9'), 24},
      {"one character inserted in the middle of a full 10-character field",
       "12-31-2099",
       {home, right, right, right, right},
       CharacterKey('7'),
       40},
      {"Ctrl+Y on a full 10-character field", "12-31-2099", {}, CharacterKey(kCtrlY), 40},
  };
  bool allWithinAims = true;
  for (const Measure& measure : measures) {
    const std::string bytes = BytesOfKey(measure);
    const bool within = bytes.size() <= measure.aim;
    allWithinAims = allWithinAims && within;
    std::printf("%-66s %3zu bytes (aim at most %zu)%s\n    %s\n", measure.what, bytes.size(),
                measure.aim, within ? "" : "  OVER THE AIM", Escaped(bytes).c_str());
  }
  return allWithinAims ? 0 : 1;
}
