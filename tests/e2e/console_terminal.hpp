#pragma once

#include <termios.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "tests/e2e/vterm_session.hpp"
#include "tests/support/vterm_screen.hpp"

namespace halvoren::e2e {

// A console for one of the program's forms: a pseudo-terminal no process has as its own until
// the program takes it, in the modes a login prompt leaves, read through the emulator. Its
// slave stays open here, so that its modes can be read after the program has gone.
class ConsoleTerminal {
 public:
  // The emulator has the size given; the terminal says so too, or, where `sizeUnknown`, says
  // 0 x 0, as a serial line does.
  explicit ConsoleTerminal(testing::ScreenSize size = {kProgramRowsOnConsole, 80},
                           bool sizeUnknown = false);
  ~ConsoleTerminal();
  ConsoleTerminal(const ConsoleTerminal&) = delete;
  ConsoleTerminal& operator=(const ConsoleTerminal&) = delete;

  static constexpr int kProgramRowsOnConsole = 25;

  const std::string& Path() const { return path_; }
  // "pts/3", as the program names it.
  std::string Name() const { return path_.substr(5); }
  void Type(std::string_view bytes);
  // Takes in what the program wrote, waiting at most `wait` for the first of it.
  void Pump(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
  // Takes in output until the condition holds; false on timeout.
  bool WaitFor(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = kPatience);
  // The text shows somewhere on the screen.
  bool Shows(std::string_view text) const;

  const testing::VtermScreen& Screen() const { return screen_; }
  const std::string& RawOutput() const { return raw_; }
  const termios& ModesBefore() const { return before_; }
  termios CurrentModes() const;

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
  termios before_{};
  testing::VtermScreen screen_;
  std::string raw_;
};

}  // namespace halvoren::e2e
