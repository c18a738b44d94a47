#pragma once

#include <memory>
#include <string>

#include "posix/terminal_backend_posix.hpp"

namespace halvoren {

// The backend on the terminal that is also the keyboard: the keys are read as far as the
// terminal has them, it may be asked about itself, a virtual console's screen memory shows what
// other writers changed, and the end of its input is a hang-up.
class KeyboardTerminalBackend final : public TerminalBackend {
 public:
  // Takes over the terminal `tty` holds (one with modes of its own).
  static std::unique_ptr<TerminalBackend> Open(Tty tty, TerminalTraits traits, TakeOverModes modes);

  bool Redirected() const override { return false; }
  std::string Name() const override;

 private:
  using TerminalBackend::TerminalBackend;

  void ReadInput() override;
  [[noreturn]] void EndOfInput() override;
};

}  // namespace halvoren
