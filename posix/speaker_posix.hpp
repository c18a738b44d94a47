#pragma once

#include <chrono>

namespace halvoren {

// The PC speaker of a Linux virtual console, reached through the console's tone ioctls. On any
// other terminal (a pty, a serial line) there is none, and the caller rings the bell instead.
class Speaker {
 public:
  // Looks whether the terminal behind the descriptor is a virtual console.
  explicit Speaker(int fd);

  bool OnConsole() const { return onConsole_; }
  // Starts a tone that the kernel stops after the length. False when no tone could be started
  // (not a console, or the console refuses us): the caller falls back to the bell.
  bool StartTone(int frequency, std::chrono::microseconds length);
  // Silences a sounding tone.
  void Stop();

 private:
  int fd_;
  bool onConsole_;
};

// The argument KDMKTONE takes for a tone: its length in milliseconds (rounded, at least 1) in
// the high 16 bits and the timer's divisor for the frequency in the low 16.
unsigned long ToneArgument(int frequency, std::chrono::microseconds length);

// Silences the console speaker with async-signal-safe calls only.
void SilenceConsoleSpeaker(int fd);

}  // namespace halvoren
