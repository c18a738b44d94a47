#pragma once

#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <string_view>

#include "posix/console_font_posix.hpp"

namespace halvoren {

// What a signal handler needs to hand the terminal back when the program itself cannot: a
// fixed-size copy, so that the handler neither allocates nor locks.
struct EmergencyRestore {
  static constexpr std::size_t kMostResetBytes = 128;
  int fd = -1;  // the terminal: its modes, and whether it is still there
  // Where the reset goes without ever blocking: a descriptor of the program's own, opened
  // non-blocking, so that no flag of the open file shared with the shell changes. -1: `fd`,
  // written only when it has room.
  int writeFd = -1;
  bool restoreModes = false;  // none to restore where the keys come from a stream
  termios modes{};
  char reset[kMostResetBytes]{};
  std::size_t resetLength = 0;
  bool consoleSpeaker = false;
  const FontRestoreCalls* font = nullptr;  // the operator's console font, where it was swapped

  void SetReset(std::string_view bytes);
};

// Watches the signals that end, stop, resume or resize the program while it owns the terminal.
// The handlers set a flag and wake the waiting poll through a pipe; only where the process is
// about to die or stop do they first put the terminal back (terminal modes and one reset
// string), then take the signal's default action, so that the exit status tells the signal.
// Every handler runs with all other signals held, so that no handler interrupts another.
// A SIGHUP whose terminal has really hung up is no signal from anyone: it only sets a flag, and
// the program ends as when its input ends. Where the process cannot be stopped (its process
// group is orphaned, as a session leader's is), the stop signals are ignored and the terminal
// stays raw. One watch at a time: the handlers have only this one place to look.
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
  // The terminal hung up (a SIGHUP came and the terminal answers no more).
  bool TakeHungUp();

  // From now on the handlers put the terminal back this way.
  void Arm(const EmergencyRestore& restore);
  // The handlers leave the terminal alone (it was restored already).
  void Disarm();
};

// Holds back, for its lifetime, the signals whose handlers restore the terminal, so that the
// program and a handler never restore it at the same time. The program's own faults (SIGSEGV
// and the like) are never held: a fault while they were would end the process unrestored.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// Whether a stop signal can stop this process. The kernel discards SIGTSTP, SIGTTIN and SIGTTOU
// sent to an orphaned process group (one whose members have no parent in the same session
// outside it), as a session leader's group always is. Looks up the line of our own parents
// only; where another member of the group holds the only link, the answer is no.
bool StoppingPossible();

}  // namespace halvoren
