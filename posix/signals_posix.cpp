#include "posix/signals_posix.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "posix/proc_stat_posix.hpp"
#include "posix/signal_line_posix.hpp"
#include "posix/speaker_posix.hpp"

namespace halvoren {

namespace {

// Signals whose default action ends the process; sent from outside, since raw mode keeps
// Ctrl+C and Ctrl+\ as keys. The real-time signals, whose numbers are known only at run time,
// end it too. A SIGHUP may come from outside while the terminal is still there: then it
// restores like the others.
constexpr std::array kEndingSignals{SIGTERM, SIGINT,  SIGQUIT,   SIGHUP,  SIGUSR1,
                                    SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                                    SIGXFSZ, SIGPWR,  SIGSTKFLT, SIGIO};
// Faults of the program itself, raised by what it is doing at the moment.
constexpr std::array kCrashSignals{SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
constexpr std::array kStopSignals{SIGTSTP, SIGTTIN, SIGTTOU};

// How long a handler may wait for the terminal to take the reset: the process must be gone
// well within 100 ms of the signal whatever the terminal's output does.
constexpr long kHandlerWriteNanoseconds = 40'000'000;

// The handlers' only view of the program. Written with the signals held back.
volatile std::sig_atomic_t armed = 0;
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t resumed = 0;
volatile std::sig_atomic_t hungUp = 0;
EmergencyRestore emergency;
int wakePipe[2] = {-1, -1};
bool watching = false;

// Room for the crash handlers when the fault is a stack overflow: mapped, not static, so that
// the pages it never touches cost the process nothing and the handlers' flags do not share a
// page with its top. Mapped once for the process; none when the mapping fails, and the crash
// handlers run on the program's own stack.
constexpr std::size_t kAlternateStackBytes = 64 * 1024;
void* AlternateStack() {
  static void* const stack = [] {
    void* mapped = mmap(nullptr, kAlternateStackBytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    return mapped == MAP_FAILED ? nullptr : mapped;
  }();
  return stack;
}

// What the watch found before it installed its handlers, to put back at its end: every signal
// it installed, and the action of those that had one of their own. Most start with the default
// action, which needs no copy: a table of every signal's action would cost the process pages
// of memory for nothing.
sigset_t installed;
struct KeptAction {
  int signal;
  struct sigaction action;
};
std::vector<KeptAction> keptActions;
stack_t savedStack{};

template <typename Action>
void ForEachEndingSignal(Action action) {
  for (int s : kEndingSignals) action(s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) action(s);
}

void Wake() {
  if (wakePipe[1] >= 0) {
    [[maybe_unused]] const ssize_t ignored = write(wakePipe[1], "!", 1);
  }
}

long long NanosecondsSince(const timespec& start) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1'000'000'000LL + (now.tv_nsec - start.tv_nsec);
}

// A terminal whose output is stopped (Scroll Lock, tcflow) or whose reader has stopped (a frozen
// ssh session) must not keep the process from ending: the reset goes out through the program's
// own non-blocking descriptor as far as the terminal takes it within the time, and what does not
// fit is lost. Without such a descriptor it goes out only if the terminal has room at once.
void WriteResetWithin(long long nanoseconds) {
  const char* bytes = emergency.reset;
  std::size_t left = emergency.resetLength;
  if (emergency.writeFd < 0) {
    pollfd p{emergency.fd, POLLOUT, 0};
    if (poll(&p, 1, 0) == 1 && (p.revents & POLLOUT)) {
      [[maybe_unused]] const ssize_t n = write(emergency.fd, bytes, left);
    }
    return;
  }
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  while (left > 0) {
    const ssize_t n = write(emergency.writeFd, bytes, left);
    if (n > 0) {
      bytes += n;
      left -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return;
    const long long waited = NanosecondsSince(start);
    if (waited >= nanoseconds) return;
    pollfd p{emergency.writeFd, POLLOUT, 0};
    poll(&p, 1, static_cast<int>((nanoseconds - waited) / 1'000'000 + 1));
  }
}

void SetModesSafely(int fd, int when, const termios& modes) {
  while (tcsetattr(fd, when, &modes) != 0 && errno == EINTR) {
  }
}

// Async-signal-safe: write, poll, ioctl, tcsetattr and tcflush only, none of them waiting on
// the terminal beyond the write's bound. Once only: the first handler to get here restores.
void RestoreInHandler() {
  if (!armed) return;
  armed = 0;
  WriteResetWithin(kHandlerWriteNanoseconds);
  if (emergency.consoleSpeaker) SilenceConsoleSpeaker(emergency.fd);
  if (emergency.font) RestoreConsoleFontSafely(emergency.fd, *emergency.font);
  if (emergency.restoreModes) {
    SetModesSafely(emergency.fd, TCSANOW, emergency.modes);
    tcflush(emergency.fd, TCIFLUSH);  // keys typed meanwhile do not spill into the shell
  }
}

// After a hang-up the kernel answers every request on the terminal with EIO.
bool TerminalHungUp(int fd) {
  termios modes{};
  return fd >= 0 && tcgetattr(fd, &modes) != 0 && errno == EIO;
}

void SetDisposition(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigfillset(&action.sa_mask);  // no handler runs inside another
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
  const int savedErrno = errno;
  if (signal == SIGHUP && TerminalHungUp(emergency.fd)) {
    // Nobody sent this: the terminal went away. The program ends as when its input ends.
    hungUp = 1;
    Wake();
    errno = savedErrno;
    return;
  }
  RestoreInHandler();
  SendSignalLine(signal);
  RaiseWithDefaultAction(signal);
  errno = savedErrno;  // only for a signal whose default action does not end the process
}

// The continue that follows sets the resumed flag (OnContinue).
void OnStopSignal(int signal) {
  const int savedErrno = errno;
  RestoreInHandler();
  RaiseWithDefaultAction(signal);  // stops here until SIGCONT
  SetDisposition(signal, OnStopSignal, SA_RESTART);
  // A stop that stopped was ended by a SIGCONT, held until this handler returns. Without one the
  // kernel discarded the stop (the group lost its shell since the start): the terminal is taken
  // again at once, as after a continue.
  sigset_t pending;
  sigpending(&pending);
  if (!sigismember(&pending, SIGCONT)) {
    resumed = 1;
    Wake();
  }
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
  struct sigaction before {};
  sigaction(signal, nullptr, &before);
  sigaddset(&installed, signal);
  if (before.sa_handler != SIG_DFL) keptActions.push_back({signal, before});
  // A signal ignored by whoever started us (nohup, say) stays ignored.
  if (keepIgnored && before.sa_handler == SIG_IGN) return;
  SetDisposition(signal, handler, flags);
}

void PutBackWhatWasInstalled() {
  for (int s = 1; s < NSIG; ++s) {
    if (sigismember(&installed, s) == 1) SetDisposition(s, SIG_DFL, 0);
  }
  for (const KeptAction& kept : keptActions) sigaction(kept.signal, &kept.action, nullptr);
  sigemptyset(&installed);
  keptActions.clear();
}

// The signals whose handlers restore the terminal or set the flags the program reads.
void AddRestoringSignals(sigset_t& set) {
  ForEachEndingSignal([&set](int s) { sigaddset(&set, s); });
  for (int s : {SIGTSTP, SIGCONT, SIGWINCH}) sigaddset(&set, s);
}

}  // namespace

bool StoppingPossible() {
  const pid_t group = getpgrp();
  const pid_t session = getsid(0);
  // Up the line of parents while they are in our group: the first one outside it links the
  // group to a job control shell when it is in the same session.
  for (pid_t parent = getppid(); parent > 0; parent = ParentOf(parent)) {
    if (getsid(parent) != session) return false;
    if (getpgid(parent) != group) return true;
  }
  return false;
}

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
  hungUp = 0;
  emergency = EmergencyRestore{};
  sigemptyset(&installed);
  keptActions.clear();

  if (void* alternate = AlternateStack()) {
    stack_t stack{};
    stack.ss_sp = alternate;
    stack.ss_size = kAlternateStackBytes;
    sigaltstack(&stack, &savedStack);
  } else {
    sigaltstack(nullptr, &savedStack);
  }

  ForEachEndingSignal([](int s) { Install(s, OnEndingSignal, 0, true); });
  for (int s : kCrashSignals) Install(s, OnEndingSignal, SA_ONSTACK, false);
  if (StoppingPossible()) {
    Install(SIGTSTP, OnStopSignal, SA_RESTART, true);
  } else {
    // A stop that cannot stop: nothing to hand back, nothing to take again.
    for (int s : kStopSignals) Install(s, SIG_IGN, 0, false);
  }
  Install(SIGCONT, OnContinue, SA_RESTART, false);
  Install(SIGWINCH, OnResize, SA_RESTART, false);
  Install(SIGPIPE, SIG_IGN, 0, false);  // a closed terminal shows as EPIPE/EIO from write
}

SignalWatch::~SignalWatch() {
  {
    SignalsHeld held;
    armed = 0;
    PutBackWhatWasInstalled();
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

bool SignalWatch::TakeHungUp() {
  if (!hungUp) return false;
  hungUp = 0;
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
  sigset_t restoring;
  sigemptyset(&restoring);
  AddRestoringSignals(restoring);
  sigprocmask(SIG_BLOCK, &restoring, &before_);
}

SignalsHeld::~SignalsHeld() {
  sigprocmask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace halvoren
