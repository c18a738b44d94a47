#pragma once

#include <memory>
#include <string>

#include "posix/terminal_backend_posix.hpp"

namespace halvoren {

// The backend on a redirected standard input: the keys are decoded from a stream that is no
// terminal, taken from it only as far as the keys the program reads, the screen goes to
// standard output (a terminal or not) with no question asked of it, and the end of the stream
// leaves that output for the program's own way out.
class RedirectedStreamBackend final : public TerminalBackend {
 public:
  // Takes over the redirected form `tty` holds (no modes to change on the keys' side).
  static std::unique_ptr<TerminalBackend> Open(Tty tty, TerminalTraits traits, TakeOverModes modes);

  bool Redirected() const override { return true; }
  std::string Name() const override { return "standard input"; }

 private:
  using TerminalBackend::TerminalBackend;

  void ReadInput() override;
  [[noreturn]] void EndOfInput() override;
};

}  // namespace halvoren
