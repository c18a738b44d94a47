#include "posix/redirected_stream_backend_posix.hpp"

#include <utility>

namespace halvoren {

std::unique_ptr<TerminalBackend> RedirectedStreamBackend::Open(Tty tty, TerminalTraits traits,
                                                               TakeOverModes modes) {
  std::unique_ptr<RedirectedStreamBackend> backend(
      new RedirectedStreamBackend(std::move(tty), traits, modes));
  // A terminal on the output is not the keyboard: its answer would be left over in its input.
  backend->TakeOver(false);
  return backend;
}

void RedirectedStreamBackend::ReadInput() {
  // A stream is read byte by byte and only up to the end of a key: what the program does not
  // take stays in the stream for whoever reads it next.
  while (!InputHasEnded() && !KeyReady() && ReadSome(1)) {
  }
}

void RedirectedStreamBackend::EndOfInput() {
  // A stream that ends leaves the output there for the program's own way out.
  throw InputEnded{InputEnded::Cause::InputEnd};
}

}  // namespace halvoren
