#include "posix/keyboard_terminal_backend_posix.hpp"

#include <unistd.h>

#include <utility>

namespace halvoren {

namespace {

// Reads of the terminal per look for keys: up to 64 KiB, so that a megabyte pasted is taken
// (and dropped) in a few dozen looks, not in hundreds of refusal tones.
constexpr int kMostBitesPerRead = 16;

}  // namespace

std::unique_ptr<TerminalBackend> KeyboardTerminalBackend::Open(Tty tty, TerminalTraits traits,
                                                               TakeOverModes modes) {
  std::unique_ptr<KeyboardTerminalBackend> backend(
      new KeyboardTerminalBackend(std::move(tty), traits, modes));
  // Only a terminal that is also the keyboard can answer a query.
  backend->TakeOver(true);
  // Other writers share a virtual console (the kernel, systemd): its screen memory tells.
  backend->WatchScreenMemory();
  return backend;
}

std::string KeyboardTerminalBackend::Name() const {
  char name[256];
  if (ttyname_r(Terminal().InputFd(), name, sizeof name) != 0) return "the terminal";
  return name;
}

void KeyboardTerminalBackend::ReadInput() {
  // A terminal is read as far as it has bytes, in bites, up to a bound per call, so that a
  // flood is taken (and what the type-ahead has no room for dropped) at once, and the keys
  // already read are handed on in between.
  for (int bite = 0; bite < kMostBitesPerRead && !InputHasEnded() && ReadSome(Tty::kMostPerRead);
       ++bite) {
  }
}

void KeyboardTerminalBackend::EndOfInput() {
  // A terminal that hangs up takes its screen along.
  HangUp(InputEnded::Cause::HangUp);
}

}  // namespace halvoren
