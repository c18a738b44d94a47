#pragma once

#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <string_view>

namespace halvoren {

// What a signal handler needs to hand the terminal back when the program itself cannot: a
// fixed-size copy, so that the handler neither allocates nor locks.
struct EmergencyRestore {
  static constexpr std::size_t kMostResetBytes = 128;
  int fd = -1;
  bool restoreModes = false;  // none to restore where the keys come from a stream
  termios modes{};
  char reset[kMostResetBytes]{};
  std::size_t resetLength = 0;
  bool consoleSpeaker = false;

  void SetReset(std::string_view bytes);
};

// Watches the signals that end, stop, resume or resize the program while it owns the terminal.
// The handlers set a flag and wake the waiting poll through a pipe; only where the process is
// about to die or stop do they first put the terminal back (terminal modes and one reset
// string), then take the signal's default action, so that the exit status tells the signal.
// One watch at a time: the handlers have only this one place to look.
class SignalWatch {
 public:
  SignalWatch();
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Readable when a flag was set; poll it beside the terminal.
  int WakeFd() const;
  // Empties the wake pipe.
  void Drain();
  // The terminal's size changed since the last call.
  bool TakeResized();
  // The process was stopped and continued since the last call: the terminal needs raw mode
  // and the whole screen again.
  bool TakeResumed();

  // From now on the handlers put the terminal back this way.
  void Arm(const EmergencyRestore& restore);
  // The handlers leave the terminal alone (it was restored already).
  void Disarm();
};

// Holds the watched signals back for its lifetime, so that the program and a handler never
// restore the terminal at the same time.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

}  // namespace halvoren
