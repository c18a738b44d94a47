#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/console_backend.hpp"
#include "posix/console_font_posix.hpp"
#include "posix/signals_posix.hpp"
#include "posix/speaker_posix.hpp"
#include "posix/sync_watch_posix.hpp"
#include "posix/tty_posix.hpp"
#include "posix/vcs_posix.hpp"
#include "terminal/key_input.hpp"
#include "terminal/renderer.hpp"
#include "terminal/screen_memory.hpp"
#include "terminal/take_over.hpp"
#include "text/failure.hpp"

namespace halvoren {

// The console's backend on a POSIX terminal, in one of two forms: the controlling terminal as
// the display, keyboard and speaker (KeyboardTerminalBackend); or, where standard input is no
// terminal, keys decoded from the bytes of standard input as if a terminal had sent them, the
// screen to standard output (RedirectedStreamBackend). What both share is here: the screen, the
// tone, the waits, the signals and the way out. The end of the input, like a hang-up, throws
// InputEnded once the keys read before it are handed out.
class TerminalBackend : public ConsoleBackend {
 public:
  // Takes over the terminal in the form that standard input calls for: raw mode, the setup, the
  // signal handlers. Throws FatalFailure when there is no terminal and no readable standard
  // input.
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

  // The waits for input also end when the watch's descriptor is readable.
  void WakeAlsoFor(const PosixSynchronizationWatch& watch) { synchronization_ = &watch; }

  // Hands the terminal back as it was found; the last screen stays visible. Safe to call more
  // than once; the destructor calls it too.
  void Restore();
  // A wait for input also ends when this descriptor has something to read (news from outside
  // the terminal); -1 for none. The descriptor stays the caller's.
  void WakeAlsoOn(int fd) { alsoWakeFd_ = fd; }

  const TerminalTraits& Traits() const { return renderer_.Traits(); }
  // Keys come from a redirected standard input, not from a keyboard on a terminal.
  virtual bool Redirected() const = 0;
  // The terminal's device, "/dev/tty1"; "standard input" in the redirected form.
  virtual std::string Name() const = 0;
  // The terminal's size as last seen (at the start or after a resize); 0 when unknown (an
  // output that is no terminal).
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }

 protected:
  TerminalBackend(Tty tty, TerminalTraits traits, TakeOverModes modes);

  // Arms the emergency restore, enters raw mode and sends the setup, asking the terminal about
  // synchronized output and its cursor shape when it can answer; takes the size. Throws
  // FatalFailure when the terminal does not take raw mode.
  void TakeOver(bool askTheTerminal);
  // Watches the virtual console's screen memory, where there is one, to mend what other
  // writers change of the screen.
  void WatchScreenMemory();

  // Reads what the input has for the keys, as far as the form reads at one look.
  virtual void ReadInput() = 0;
  // What the end of the input is, once its keys are handed out: throws InputEnded.
  [[noreturn]] virtual void EndOfInput() = 0;

  // Reads at most `most` bytes that are there and takes their keys; false when none came.
  bool ReadSome(std::size_t most);
  bool KeyReady() const { return keys_.Ready(); }
  bool InputHasEnded() const { return inputEnded_; }
  const Tty& Terminal() const { return tty_; }
  // Hands the terminal back and throws InputEnded: nothing more can be written.
  [[noreturn]] void HangUp(InputEnded::Cause cause);

 private:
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
  // Sounds the refusal of a burst of keys the type-ahead had no room for.
  void SoundDueRefusal();
  void TakeTerminalReplies();
  // Before the hand-back: waits a little for the answer to the cursor shape question where it
  // has not come yet, so that it is neither missed nor left to reach the next program.
  void AwaitTheAnswer();
  void Write(std::string_view bytes);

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
  const PosixSynchronizationWatch* synchronization_ = nullptr;
  bool cursorShapeAsked_ = false;  // and not yet answered
  int alsoWakeFd_ = -1;
};

}  // namespace halvoren
