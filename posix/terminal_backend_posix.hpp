#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/console_backend.hpp"
#include "text/failure.hpp"
#include "posix/console_font_posix.hpp"
#include "posix/signals_posix.hpp"
#include "posix/speaker_posix.hpp"
#include "posix/tty_posix.hpp"
#include "posix/vcs_posix.hpp"
#include "terminal/key_input.hpp"
#include "terminal/renderer.hpp"
#include "terminal/screen_memory.hpp"
#include "terminal/take_over.hpp"

namespace halvoren {

// The console's backend on a POSIX terminal: the controlling terminal as the display, keyboard
// and speaker; or, where standard input is no terminal, the redirected form: keys decoded from
// the bytes of standard input as if a terminal had sent them, the screen to standard output. The
// end of the input, like a hang-up, throws InputEnded once the keys read before it are handed
// out.
class TerminalBackend : public ConsoleBackend {
 public:
  // Takes over the terminal: raw mode, the setup, the signal handlers. Throws FatalFailure
  // when there is no terminal and no readable standard input.
  static std::unique_ptr<TerminalBackend> Open();
  ~TerminalBackend() override;

  std::optional<KeyEvent> PollKey() override;
  void Show(const Snapshot& snapshot) override;
  void Repaint(const Snapshot& snapshot) override;
  void SleepUntilInput(std::optional<TimePoint> deadline) override;
  void SleepUntil(TimePoint until) override;
  TimePoint Now() override;
  void Bell() override;
  void StartTone(int frequency, std::chrono::microseconds length) override;
  void StopTone() override;

  // Hands the terminal back as it was found; the last screen stays visible. Safe to call more
  // than once; the destructor calls it too.
  void Restore();

  const TerminalTraits& Traits() const { return renderer_.Traits(); }
  // Keys come from a redirected standard input, not from a keyboard on a terminal.
  bool Redirected() const { return tty_.Redirected(); }
  // The terminal's device, "/dev/tty1"; "standard input" in the redirected form.
  std::string Name() const;
  // The terminal's size as last seen (at the start or after a resize); 0 when unknown (an
  // output that is no terminal).
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }

 private:
  TerminalBackend(Tty tty, TerminalTraits traits, TakeOverModes modes);

  void TakeOver();
  // Asks the terminal's size and tells the renderer.
  void TakeSize();
  void ArmEmergencyRestore();
  // Resizes and resumes that the signal handlers reported.
  void HandleSignalEvents();
  void RepaintLastShown();
  // On a virtual console: draws again what other writers changed of the last snapshot.
  void MendScreen();
  // Waits until the moment, waking to mend the screen whenever its memory changes.
  void SleepWatchingTheScreen(TimePoint until);
  void ReadInput();
  // Reads at most `most` bytes that are there and takes their keys; false when none came.
  bool ReadSome(std::size_t most);
  // Sounds the refusal of a burst of keys the type-ahead had no room for.
  void SoundDueRefusal();
  void TakeTerminalReplies();
  void Write(std::string_view bytes);
  [[noreturn]] void HangUp(InputEnded::Cause cause);
  [[noreturn]] void EndOfInput();

  Tty tty_;
  SignalWatch signals_;
  Speaker speaker_;
  KeyInput keys_;
  Renderer renderer_;  // keeps the last snapshot shown, for repaints and mends
  TakeOverModes takeOverModes_;
  std::optional<ScreenMemoryWatch> screenMemory_;  // none where it cannot be read
  ScreenMender mender_;
  std::unique_ptr<ConsoleFontSwap> font_;  // none where the terminal is no virtual console
  int rows_ = 0;
  int columns_ = 0;
  bool inputEnded_ = false;
  bool hungUp_ = false;  // nothing more can be written
  bool restored_ = false;
};

}  // namespace halvoren
