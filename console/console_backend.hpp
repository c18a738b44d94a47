#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "console/snapshot.hpp"

namespace halvoren {

using MonotonicClock = std::chrono::steady_clock;
using TimePoint = MonotonicClock::time_point;

// A key as the keyboard reports it, before the console decides what its operations make of it:
// an ordinary character (a code page 437 code), or an extended key with its PC scan code.
struct KeyEvent {
  enum class Kind : std::uint8_t { Character, Extended };
  Kind kind = Kind::Character;
  std::uint8_t code = 0;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

constexpr KeyEvent CharacterKey(std::uint8_t code) {
  return {KeyEvent::Kind::Character, code};
}
constexpr KeyEvent ExtendedKey(std::uint8_t scan) {
  return {KeyEvent::Kind::Extended, scan};
}

// The console's backend: what the console needs from the machine it runs on, a display that shows
// snapshots of the screen, a keyboard, a speaker and a monotonic clock. The real one
// (TerminalBackend) drives a POSIX terminal; tests use an in-memory one (FakeBackend) with scripted
// keys and a fake clock.
class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;

  // The next key, if one is complete; returns at once.
  virtual std::optional<KeyEvent> PollKey() = 0;
  // Makes the display show the snapshot (sending only what changed since the last one).
  virtual void Show(const Snapshot& snapshot) = 0;
  // Makes the display show the snapshot by drawing all of it, whatever it shows now: other
  // writers (the kernel, systemd, wall) may have changed it.
  virtual void Repaint(const Snapshot& snapshot) = 0;
  // Sleeps until a key may be ready, or until the deadline when one is given. Costs no CPU
  // while it sleeps.
  virtual void SleepUntilInput(std::optional<TimePoint> deadline) = 0;
  // Blocks until the given moment of the monotonic clock.
  virtual void SleepUntil(TimePoint until) = 0;
  virtual TimePoint Now() = 0;

  // The system's bell.
  virtual void Bell() = 0;
  // Starts a tone that stops by itself after the length; returns at once.
  virtual void StartTone(int frequency, std::chrono::microseconds length) = 0;
  // Silences a sounding tone.
  virtual void StopTone() = 0;
};

}  // namespace halvoren
