#include "console/posix/signals_posix.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include "console/posix/speaker_posix.hpp"

namespace halvoren {

namespace {

// Signals that end the process; sent from outside, since raw mode keeps Ctrl+C and Ctrl+\ as
// keys. A SIGHUP may come from outside while the terminal is still there, so it restores like
// the others; where the terminal really is gone, the write fails and changes nothing.
constexpr std::array kEndingSignals{SIGTERM, SIGINT, SIGQUIT, SIGHUP};
// Faults of the program itself.
constexpr std::array kCrashSignals{SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// The handlers' only view of the program. Written with the signals held back.
volatile std::sig_atomic_t armed = 0;
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t resumed = 0;
EmergencyRestore emergency;
int wakePipe[2] = {-1, -1};
bool watching = false;

// Room for the crash handlers when the fault is a stack overflow.
alignas(16) char alternateStack[64 * 1024];

struct SavedAction {
  int signal;
  struct sigaction action;
};
std::array<SavedAction, kEndingSignals.size() + kCrashSignals.size() + 4> savedActions;
std::size_t savedCount = 0;
stack_t savedStack{};

void Wake() {
  if (wakePipe[1] >= 0) {
    [[maybe_unused]] const ssize_t ignored = write(wakePipe[1], "!", 1);
  }
}

// A terminal whose reader has stopped (a frozen ssh session, say) must not keep the process
// from ending: the reset goes out in one write that cannot block, and what does not fit is lost.
void WriteOnceWithoutBlocking(int fd, const char* bytes, std::size_t length) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  while (write(fd, bytes, length) < 0 && errno == EINTR) {
  }
  if (flags >= 0) fcntl(fd, F_SETFL, flags);  // the file is shared with the shell
}

void SetModesSafely(int fd, int when, const termios& modes) {
  while (tcsetattr(fd, when, &modes) != 0 && errno == EINTR) {
  }
}

// Async-signal-safe: fcntl, write, ioctl, tcsetattr and tcflush only, none of them waiting on
// the terminal's reader.
void RestoreInHandler() {
  if (!armed) return;
  WriteOnceWithoutBlocking(emergency.fd, emergency.reset, emergency.resetLength);
  if (emergency.consoleSpeaker) SilenceConsoleSpeaker(emergency.fd);
  if (emergency.restoreModes) {
    SetModesSafely(emergency.fd, TCSANOW, emergency.modes);
    tcflush(emergency.fd, TCIFLUSH);  // keys typed meanwhile do not spill into the shell
  }
}

void SetDisposition(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

void RaiseWithDefaultAction(int signal) {
  SetDisposition(signal, SIG_DFL, 0);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
}

void OnEndingSignal(int signal) {
  RestoreInHandler();
  armed = 0;
  RaiseWithDefaultAction(signal);
}

// The continue that follows sets the resumed flag (OnContinue).
void OnStopSignal(int signal) {
  const int savedErrno = errno;
  RestoreInHandler();
  RaiseWithDefaultAction(signal);  // stops here until SIGCONT
  SetDisposition(signal, OnStopSignal, SA_RESTART);
  errno = savedErrno;
}

void OnContinue(int) {
  const int savedErrno = errno;
  resumed = 1;
  Wake();
  errno = savedErrno;
}

void OnResize(int) {
  const int savedErrno = errno;
  resized = 1;
  Wake();
  errno = savedErrno;
}

void Install(int signal, void (*handler)(int), int flags, bool keepIgnored) {
  SavedAction& saved = savedActions[savedCount++];
  saved.signal = signal;
  sigaction(signal, nullptr, &saved.action);
  // A signal ignored by whoever started us (nohup, say) stays ignored.
  if (keepIgnored && saved.action.sa_handler == SIG_IGN) return;
  SetDisposition(signal, handler, flags);
}

void AddWatched(sigset_t& set) {
  for (int s : kEndingSignals) sigaddset(&set, s);
  for (int s : kCrashSignals) sigaddset(&set, s);
  for (int s : {SIGTSTP, SIGCONT, SIGWINCH}) sigaddset(&set, s);
}

}  // namespace

void EmergencyRestore::SetReset(std::string_view bytes) {
  resetLength = std::min(bytes.size(), kMostResetBytes);
  std::memcpy(reset, bytes.data(), resetLength);
}

SignalWatch::SignalWatch() {
  if (watching) throw std::logic_error("only one SignalWatch at a time");
  if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("no wake pipe");
  watching = true;
  armed = 0;
  resized = 0;
  resumed = 0;
  savedCount = 0;

  stack_t stack{};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  sigaltstack(&stack, &savedStack);

  for (int s : kEndingSignals) Install(s, OnEndingSignal, 0, true);
  for (int s : kCrashSignals) Install(s, OnEndingSignal, SA_ONSTACK, false);
  Install(SIGTSTP, OnStopSignal, SA_RESTART, true);
  Install(SIGCONT, OnContinue, SA_RESTART, false);
  Install(SIGWINCH, OnResize, SA_RESTART, false);
  Install(SIGPIPE, SIG_IGN, 0, false);  // a closed terminal shows as EPIPE/EIO from write
}

SignalWatch::~SignalWatch() {
  {
    SignalsHeld held;
    armed = 0;
    for (std::size_t i = 0; i < savedCount; ++i) {
      sigaction(savedActions[i].signal, &savedActions[i].action, nullptr);
    }
    savedCount = 0;
  }
  sigaltstack(&savedStack, nullptr);
  close(wakePipe[0]);
  close(wakePipe[1]);
  wakePipe[0] = wakePipe[1] = -1;
  watching = false;
}

int SignalWatch::WakeFd() const {
  return wakePipe[0];
}

void SignalWatch::Drain() {
  char sink[64];
  while (read(wakePipe[0], sink, sizeof sink) > 0) {
  }
}

bool SignalWatch::TakeResized() {
  if (!resized) return false;
  resized = 0;
  return true;
}

bool SignalWatch::TakeResumed() {
  if (!resumed) return false;
  resumed = 0;
  return true;
}

void SignalWatch::Arm(const EmergencyRestore& restore) {
  SignalsHeld held;
  emergency = restore;
  armed = 1;
}

void SignalWatch::Disarm() {
  SignalsHeld held;
  armed = 0;
}

SignalsHeld::SignalsHeld() {
  sigset_t watched;
  sigemptyset(&watched);
  AddWatched(watched);
  sigprocmask(SIG_BLOCK, &watched, &before_);
}

SignalsHeld::~SignalsHeld() {
  sigprocmask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace halvoren
