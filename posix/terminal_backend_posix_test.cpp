// The terminal backend on a real pseudo-terminal: a child process takes the slave side as its
// controlling terminal and opens a TerminalBackend on it; the test holds the master side (the
// "terminal") and a descriptor of the slave, through which it reads the terminal's modes even
// after the child has died.
#include "posix/terminal_backend_posix.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "text/failure.hpp"
#include "tests/support/printable_bytes.hpp"
#include "tests/support/pty_process.hpp"

namespace halvoren {
namespace {

// ---------------------------------------------------------------------------------------------
// On a pseudo-terminal.

// What the program sends to take the terminal named by TERM over and to hand it back.
std::string SetupFor(std::string_view term, bool askForSynchronizedOutput) {
  return SetupSequence(TraitsForTerm(term, true), askForSynchronizedOutput,
                       TakeOverModesForTerm(term));
}
std::string ResetFor(std::string_view term) {
  return ResetSequence(TraitsForTerm(term, true), TakeOverModesForTerm(term));
}

// Generous: only a broken program ever meets it, and it turns a hang into a failure.
constexpr int kSafetyMilliseconds = 10'000;

// Text the child writes straight to the terminal, so that it arrives in order with the
// terminal's own bytes.
void Mark(std::string_view what) {
  const std::string text = "@@" + std::string(what) + "@@";
  [[maybe_unused]] const ssize_t n = write(STDOUT_FILENO, text.data(), text.size());
}

std::string Marker(std::string_view what) {
  return "@@" + std::string(what) + "@@";
}

Snapshot SnapshotWithText(std::string_view text, int row) {
  Snapshot snapshot;
  for (std::size_t i = 0; i < text.size(); ++i) {
    snapshot.At(row, 1 + static_cast<int>(i)).code = static_cast<std::uint8_t>(text[i]);
  }
  return snapshot;
}

std::string Describe(const KeyEvent& key) {
  return (key.kind == KeyEvent::Kind::Character ? "C" : "X") + std::to_string(key.code);
}

// Reports every key as a marker until the letter q.
void EchoKeysUntilQ(TerminalBackend& backend) {
  for (;;) {
    const std::optional<KeyEvent> key = backend.PollKey();
    if (!key) {
      backend.SleepUntilInput(std::nullopt);
      continue;
    }
    Mark("key " + Describe(*key) + " size " + std::to_string(backend.Rows()) + "x" +
         std::to_string(backend.Columns()));
    if (*key == CharacterKey('q')) return;
  }
}

void WaitForever(TerminalBackend& backend) {
  for (;;) {
    while (backend.PollKey()) {
    }
    backend.SleepUntilInput(std::nullopt);
  }
}

// A child process whose controlling terminal is a fresh pseudo-terminal (the tests' shared
// one), and what it writes there, read up to the marks it makes.
class PtyChild {
 public:
  PtyChild(const char* term, std::function<int()> body) : PtyChild(term, 25, 80, body) {}
  PtyChild(const char* term, int rows, int columns, std::function<int()> body)
      : process_({rows, columns}, term, [&body] {
          try {
            return body();
          } catch (const InputEnded&) {
            return 1;
          } catch (const std::exception& e) {
            Mark(std::string("exception ") + e.what());
            return 99;
          }
        }) {}

  const termios& ModesBefore() const { return process_.ModesBeforeStart(); }
  termios ModesNow() const { return process_.CurrentModes(); }

  // Reads the terminal until the child writes the marker; true when it came.
  bool ReadUntil(std::string_view what) { return ReadUntilText(Marker(what)); }

  // Reads the terminal until it has shown the text; true when it did.
  bool ReadUntilText(std::string_view text) {
    std::size_t at;
    while ((at = output_.find(text, from_)) == std::string::npos) {
      if (!ReadSome()) {
        ADD_FAILURE() << "no " << Printable(text) << " in: " << Printable(output_.substr(from_));
        return false;
      }
    }
    until_ = at + text.size();
    return true;
  }

  // The bytes up to the end of what the last ReadUntil found.
  std::string Take() {
    std::string taken = output_.substr(from_, until_ - from_);
    from_ = until_;
    return taken;
  }

  // All bytes read so far that were not taken yet.
  std::string TakeRest() {
    std::string taken = output_.substr(from_);
    from_ = until_ = output_.size();
    return taken;
  }

  void Type(std::string_view bytes) { process_.Write(bytes); }
  void Resize(int rows, int columns) { process_.Resize({rows, columns}); }
  void Signal(int signal) { process_.Signal(signal); }
  // The terminal's output stops (Scroll Lock, tcflow): the child's writes wait meanwhile.
  void StopOutput() { process_.StopOutput(); }
  void ResumeOutput() { process_.ResumeOutput(); }
  void HangUp() {
    process_.HangUp();
    hungUp_ = true;
  }

  // The child's wait status, reading the terminal meanwhile so that it never blocks writing.
  int WaitForExit() {
    for (int waited = 0; waited < kSafetyMilliseconds; waited += 10) {
      process_.CheckEnded();
      if (const auto& ended = process_.Ended()) {
        while (!hungUp_ && ReadSome(0)) {
        }
        return ended->waitStatus;
      }
      if (hungUp_ || !ReadSome(10)) usleep(10'000);
    }
    ADD_FAILURE() << "the child did not end";
    return -1;
  }

  static std::string Printable(std::string_view bytes) { return testing::Printable(bytes); }

 private:
  bool ReadSome(int waitMilliseconds = kSafetyMilliseconds) {
    if (!process_.WaitReadable(waitMilliseconds)) return false;
    const std::string got = process_.ReadAvailable();
    output_ += got;
    return !got.empty();
  }

  testing::PtyProcess process_;
  bool hungUp_ = false;
  std::string output_;
  std::size_t from_ = 0;
  std::size_t until_ = 0;
};

bool IsRaw(const termios& modes) {
  return (modes.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) == 0 &&
         (modes.c_iflag & (IXON | ICRNL | ISTRIP)) == 0 && modes.c_cc[VMIN] == 1 &&
         modes.c_cc[VTIME] == 0;
}

TEST(TerminalBackendOnPty, RawWhileRunningAndTheSameModesAfterwards) {
  PtyChild child("xterm-256color", [] {
    auto backend = TerminalBackend::Open();
    Mark("open");
    EchoKeysUntilQ(*backend);
    backend->Restore();
    Mark("restored");
    return 0;
  });
  ASSERT_TRUE(child.ReadUntil("open"));
  EXPECT_TRUE(IsRaw(child.ModesNow()));
  EXPECT_EQ(child.Take(), SetupFor("xterm-256color", true) + Marker("open"));
  child.Type("q");
  ASSERT_TRUE(child.ReadUntil("restored"));
  EXPECT_TRUE(SameModes(child.ModesNow(), child.ModesBefore()));
  EXPECT_EQ(child.WaitForExit(), 0);
}

TEST(TerminalBackendOnPty, RestoreSendsTheResetOnceAndLeavesTheScreen) {
  PtyChild child("linux", [] {
    auto backend = TerminalBackend::Open();
    backend->Show(SnapshotWithText("LAST-SCREEN", 3));
    Mark("shown");
    backend->Restore();
    Mark("restored");
    backend->Restore();  // the destructor restores once more: nothing more is sent
    backend.reset();
    Mark("destroyed");
    return 0;
  });
  ASSERT_TRUE(child.ReadUntil("shown"));
  EXPECT_NE(child.Take().find("LAST-SCREEN"), std::string::npos);
  ASSERT_TRUE(child.ReadUntil("destroyed"));
  // No clearing and no cursor move: the last screen stays as it was.
  EXPECT_EQ(child.Take(), ResetFor("linux") + Marker("restored") + Marker("destroyed"));
  EXPECT_TRUE(SameModes(child.ModesNow(), child.ModesBefore()));
  EXPECT_EQ(child.WaitForExit(), 0);
}

TEST(TerminalBackendOnPty, ControlKeysArriveAsKeysAndStopNothing) {
  PtyChild child("xterm", [] {
    auto backend = TerminalBackend::Open();
    Mark("open");
    EchoKeysUntilQ(*backend);
    return 0;
  });
  ASSERT_TRUE(child.ReadUntil("open"));
  // Ctrl+C, Ctrl+Z, Ctrl+S, Ctrl+Q, Ctrl+\, Ctrl+V, Ctrl+D: each one byte, each a key.
  const struct {
    const char* bytes;
    const char* key;
  } cases[] = {{"\x03", "C3"},  {"\x1a", "C26"}, {"\x13", "C19"}, {"\x11", "C17"},
               {"\x1c", "C28"}, {"\x16", "C22"}, {"\x04", "C4"},  {"\r", "C13"}};
  for (const auto& c : cases) {
    child.Type(c.bytes);
    EXPECT_TRUE(child.ReadUntil(std::string("key ") + c.key + " size 25x80")) << c.key;
    child.Take();
  }
  child.Type("q");
  EXPECT_TRUE(child.ReadUntil("key C113 size 25x80"));
  EXPECT_EQ(child.WaitForExit(), 0);
}

TEST(TerminalBackendOnPty, ALoneEscBecomesTheEscKeyAfterItsWait) {
  PtyChild child("xterm", [] {
    auto backend = TerminalBackend::Open();
    Mark("open");
    EchoKeysUntilQ(*backend);
    return 0;
  });
  ASSERT_TRUE(child.ReadUntil("open"));
  child.Type("\x1b");
  EXPECT_TRUE(child.ReadUntil("key C27 size 25x80"));
  child.Type("q");
  EXPECT_TRUE(child.ReadUntil("key C113 size 25x80"));
  EXPECT_EQ(child.WaitForExit(), 0);
}

TEST(TerminalBackendOnPty, KeysBeyondTheTypeAheadAreDroppedWithOneBell) {
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  PtyChild child("xterm", [&go] {
    auto backend = TerminalBackend::Open();
    Mark("open");
    char byte;
    if (read(go[0], &byte, 1) != 1) return 97;  // the keys are all typed by now
    int keys = 0;
    while (backend->PollKey()) ++keys;
    Mark("keys " + std::to_string(keys));
    return 0;
  });
  ASSERT_TRUE(child.ReadUntil("open"));
  child.Take();
  child.Type(std::string(40, 'a') + "0123456789");
  ASSERT_EQ(write(go[1], "!", 1), 1);
  ASSERT_TRUE(child.ReadUntil("keys 16"));
  EXPECT_EQ(child.Take(), "\x07" + Marker("keys 16"));  // one refusal for all 34 dropped
  EXPECT_EQ(child.WaitForExit(), 0);
  close(go[0]);
  close(go[1]);
}

TEST(TerminalBackendOnPty, AResizeRepaintsTheLastSnapshotWhole) {
  PtyChild child("xterm", [] {
    auto backend = TerminalBackend::Open();
    backend->Show(SnapshotWithText("RESIZE-MARK", 5));
    Mark("shown");
    backend->Show(SnapshotWithText("RESIZE-MARK", 5));  // unchanged: nothing sent
    Mark("again");
    EchoKeysUntilQ(*backend);
    return 0;
  });
  ASSERT_TRUE(child.ReadUntil("shown"));
  EXPECT_NE(child.Take().find("RESIZE-MARK"), std::string::npos);
  ASSERT_TRUE(child.ReadUntil("again"));
  EXPECT_EQ(child.Take(), Marker("again"));
  child.Resize(30, 100);
  EXPECT_TRUE(child.ReadUntilText("RESIZE-MARK"));
  child.Take();
  child.Type("q");
  EXPECT_TRUE(child.ReadUntil("key C113 size 30x100"));
  EXPECT_EQ(child.WaitForExit(), 0);
}

TEST(TerminalBackendOnPty, TonesOnAPtyRingTheBellAndFrequencyZeroIsSilent) {
  PtyChild child("xterm", [] {
    auto backend = TerminalBackend::Open();
    Mark("open");
    backend->StartTone(0, std::chrono::milliseconds(57));
    backend->StopTone();
    Mark("silent");
    backend->StartTone(900, std::chrono::milliseconds(57));
    Mark("tone");
    backend->Bell();
    Mark("bell");
    return 0;
  });
  ASSERT_TRUE(child.ReadUntil("open"));
  child.Take();
  ASSERT_TRUE(child.ReadUntil("bell"));
  EXPECT_EQ(child.Take(), Marker("silent") + "\x07" + Marker("tone") + "\x07" + Marker("bell"));
  EXPECT_EQ(child.WaitForExit(), 0);
}

TEST(TerminalBackendOnPty, AHangUpEndsTheWaitWithStatusOne) {
  // The hang-up's SIGHUP is nobody's signal: with it ignored (nohup) or not, the program ends
  // as when its input ends.
  for (bool ignored : {true, false}) {
    SCOPED_TRACE(ignored ? "SIGHUP ignored" : "SIGHUP caught");
    PtyChild child("xterm", [ignored] {
      if (ignored) signal(SIGHUP, SIG_IGN);
      auto backend = TerminalBackend::Open();
      Mark("open");
      WaitForever(*backend);
      return 0;
    });
    ASSERT_TRUE(child.ReadUntil("open"));
    child.HangUp();
    const int status = child.WaitForExit();
    ASSERT_TRUE(WIFEXITED(status)) << "died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
  }
}

struct SyncCase {
  const char* reply;
  bool wrapped;
};

class SynchronizedOutputTest : public ::testing::TestWithParam<SyncCase> {};

TEST_P(SynchronizedOutputTest, UpdatesAreWrappedOnlyWhereTheTerminalKnowsTheMode) {
  const SyncCase c = GetParam();
  PtyChild child("xterm", [] {
    auto backend = TerminalBackend::Open();
    Mark("open");
    EchoKeysUntilQ(*backend);
    backend->Show(SnapshotWithText("SYNC-MARK", 1));
    Mark("shown");
    backend->Restore();
    Mark("restored");
    return 0;
  });
  ASSERT_TRUE(child.ReadUntil("open"));
  EXPECT_NE(child.Take().find("\x1b[?2026$p"), std::string::npos);
  child.Type(c.reply);
  child.Type("q");
  ASSERT_TRUE(child.ReadUntil("shown"));
  const std::string update = child.Take();
  EXPECT_NE(update.find("SYNC-MARK"), std::string::npos);
  EXPECT_EQ(update.find("\x1b[?2026h") != std::string::npos, c.wrapped) << child.Printable(update);
  EXPECT_EQ(update.find("\x1b[?2026l") != std::string::npos, c.wrapped) << child.Printable(update);
  ASSERT_TRUE(child.ReadUntil("restored"));
  EXPECT_EQ(child.Take().find("\x1b[?2026l") != std::string::npos, c.wrapped);
  EXPECT_EQ(child.WaitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Replies, SynchronizedOutputTest,
                         ::testing::Values(SyncCase{"\x1b[?2026;0$y", false},
                                           SyncCase{"\x1b[?2026;1$y", true},
                                           SyncCase{"\x1b[?2026;2$y", true},
                                           SyncCase{"\x1b[?2026;4$y", false}),
                         [](const ::testing::TestParamInfo<SyncCase>& param) {
                           const std::string_view reply = param.param.reply;
                           return "Answered" + std::string(reply.substr(reply.find(';') + 1, 1));
                         });

TEST(TerminalBackendOnPty, AStopHandsTheTerminalBackAndAContinueTakesItAgain) {
  // A stop signal to a process group without a parent in the session is dropped, so a small
  // "shell" stays in the session and runs the terminal in a job of its own.
  PtyChild child("xterm", [] {
    int go[2];
    if (pipe(go) != 0) return 98;
    const pid_t job = fork();
    if (job == 0) {
      char byte;
      if (read(go[0], &byte, 1) != 1) _exit(97);
      auto backend = TerminalBackend::Open();
      backend->Show(SnapshotWithText("STOP-MARK", 4));
      Mark("pid " + std::to_string(getpid()));
      Mark("open");
      EchoKeysUntilQ(*backend);
      return 0;
    }
    setpgid(job, job);
    tcsetpgrp(STDIN_FILENO, job);
    if (write(go[1], "!", 1) != 1) return 96;
    int status = 0;
    while (waitpid(job, &status, WUNTRACED) == job && WIFSTOPPED(status)) Mark("stopped");
    return WIFEXITED(status) ? WEXITSTATUS(status) : 95;
  });
  ASSERT_TRUE(child.ReadUntil("open"));
  const std::string opened = child.Take();
  const std::size_t at = opened.find("@@pid ") + 6;
  const pid_t job = std::stoi(opened.substr(at, opened.find("@@", at) - at));
  ASSERT_GT(job, 0);
  ASSERT_TRUE(IsRaw(child.ModesNow()));

  kill(job, SIGTSTP);
  ASSERT_TRUE(child.ReadUntil("stopped"));
  EXPECT_EQ(child.Take(), "\x18" + ResetFor("xterm") + Marker("stopped"));
  EXPECT_TRUE(SameModes(child.ModesNow(), child.ModesBefore()));

  child.Type("z");  // typed ahead before the continue: it belongs to the program
  kill(job, SIGCONT);
  ASSERT_TRUE(child.ReadUntilText("STOP-MARK"));  // the whole screen again
  const std::string resumed = child.Take();
  EXPECT_NE(resumed.find(SetupFor("xterm", false)), std::string::npos);
  EXPECT_TRUE(IsRaw(child.ModesNow()));
  EXPECT_TRUE(child.ReadUntil("key C122 size 25x80"));
  child.Type("q");
  EXPECT_TRUE(child.ReadUntil("key C113 size 25x80"));
  EXPECT_EQ(child.WaitForExit(), 0);
}

TEST(TerminalBackendOnPty, AStopThatCannotStopLeavesTheTerminalRaw) {
  // The child is a session leader, as a boot unit's service is: the kernel discards its stops.
  PtyChild child("xterm", [] {
    auto backend = TerminalBackend::Open();
    backend->Show(SnapshotWithText("RAW-MARK", 4));
    Mark("open");
    EchoKeysUntilQ(*backend);
    return 0;
  });
  ASSERT_TRUE(child.ReadUntil("open"));
  child.Take();
  child.Signal(SIGTSTP);
  child.Resize(30, 100);  // the resize's repaint shows that the stop has been dealt with
  ASSERT_TRUE(child.ReadUntilText("RAW-MARK"));
  EXPECT_EQ(child.Take().find('\x18'), std::string::npos) << "the terminal was handed back";
  EXPECT_TRUE(IsRaw(child.ModesNow()));
  // Keys go on arriving one by one, unechoed; Ctrl+C is one of them.
  child.Type("a");
  EXPECT_TRUE(child.ReadUntil("key C97 size 30x100"));
  child.Type("\x03");
  EXPECT_TRUE(child.ReadUntil("key C3 size 30x100"));
  EXPECT_EQ(child.Take().find('a'), child.Take().npos);
  child.Type("q");
  EXPECT_TRUE(child.ReadUntil("key C113 size 30x100"));
  EXPECT_EQ(child.WaitForExit(), 0);
}

TEST(TerminalBackendOnPty, AStopDiscardedAfterTheShellWentAwayTakesTheTerminalAgain) {
  // A shell's job, so that a stop could stop it at the start; then the shell goes away and the
  // job's group is orphaned: the kernel discards the stop that the handler passes on.
  PtyChild child("xterm", [] {
    int go[2], opened[2];
    if (pipe(go) != 0 || pipe(opened) != 0) return 98;
    const pid_t job = fork();
    if (job == 0) {
      signal(SIGHUP, SIG_IGN);  // the shell's end sends one
      char byte;
      if (read(go[0], &byte, 1) != 1) _exit(97);
      auto backend = TerminalBackend::Open();
      backend->Show(SnapshotWithText("ORPHAN-MARK", 4));
      Mark("pid " + std::to_string(getpid()));
      Mark("open");
      if (write(opened[1], "!", 1) != 1) _exit(97);
      EchoKeysUntilQ(*backend);
      _exit(0);
    }
    setpgid(job, job);
    tcsetpgrp(STDIN_FILENO, job);
    char byte;
    if (write(go[1], "!", 1) != 1) return 96;
    return read(opened[0], &byte, 1) == 1 ? 0 : 95;  // the shell ends once its job runs
  });
  ASSERT_EQ(child.WaitForExit(), 0);  // the job has a new parent, outside the session
  ASSERT_TRUE(child.ReadUntil("open"));
  const std::string opened = child.Take();
  const pid_t job = std::stoi(opened.substr(opened.find("@@pid ") + 6));
  ASSERT_GT(job, 0);
  struct KillAtTheEnd {
    pid_t pid;
    ~KillAtTheEnd() { kill(pid, SIGKILL); }
  } killAtTheEnd{job};

  kill(job, SIGTSTP);
  ASSERT_TRUE(child.ReadUntilText("\x18"));         // handed back for the stop,
  ASSERT_TRUE(child.ReadUntilText("ORPHAN-MARK"));  // then taken again, whole
  EXPECT_NE(child.Take().find(SetupFor("xterm", false)), std::string::npos);
  EXPECT_TRUE(IsRaw(child.ModesNow()));
  child.Type("a");
  EXPECT_TRUE(child.ReadUntil("key C97 size 25x80"));
}

TEST(TerminalBackendOnPty, TheWayOutEndsWhileTheOutputIsStopped) {
  // With the output stopped, the reset cannot go out and the output never drains: the way out
  // gives up on both and ends, and a SIGTERM meanwhile is not held for ever either.
  for (bool withSignal : {false, true}) {
    SCOPED_TRACE(withSignal ? "SIGTERM during the way out" : "the way out alone");
    PtyChild child("xterm", [] {
      auto backend = TerminalBackend::Open();
      backend->Show(SnapshotWithText("STOPPED-MARK", 2));
      Mark("open");
      for (;;) {  // no marks from here: they would wait for the output too
        const auto key = backend->PollKey();
        if (key == CharacterKey('q')) break;
        if (!key) backend->SleepUntilInput(std::nullopt);
      }
      backend->Restore();
      return 0;
    });
    ASSERT_TRUE(child.ReadUntil("open"));
    child.StopOutput();
    child.Type("q");
    if (withSignal) {
      usleep(20'000);
      child.Signal(SIGTERM);
    }
    const int status = child.WaitForExit();
    ASSERT_NE(status, -1) << "the way out waited for the output";
    if (withSignal) {
      EXPECT_TRUE(WIFEXITED(status) || WTERMSIG(status) == SIGTERM) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_TRUE(SameModes(child.ModesNow(), child.ModesBefore()));
    child.ResumeOutput();
  }
}

struct SignalCase {
  int signal;
};

void PrintTo(const SignalCase& c, std::ostream* out) {
  *out << "signal " << c.signal;
}

class SignalRestoreTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalRestoreTest, RestoresThenDiesOfTheSignal) {
  const SignalCase c = GetParam();
  PtyChild child("xterm", [] {
    auto backend = TerminalBackend::Open();
    backend->Show(SnapshotWithText("BEFORE-SIGNAL", 2));
    Mark("shown");
    WaitForever(*backend);
    return 0;
  });
  ASSERT_TRUE(child.ReadUntil("shown"));
  child.Take();
  ASSERT_TRUE(IsRaw(child.ModesNow()));
  child.Signal(c.signal);
  const int status = child.WaitForExit();
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), c.signal);
  EXPECT_TRUE(SameModes(child.ModesNow(), child.ModesBefore()));
  const std::string reset = "\x18" + ResetFor("xterm");
  EXPECT_EQ(child.TakeRest(), reset);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalRestoreTest,
    ::testing::Values(SignalCase{SIGTERM}, SignalCase{SIGINT}, SignalCase{SIGQUIT},
                      SignalCase{SIGHUP}, SignalCase{SIGSEGV}, SignalCase{SIGABRT},
                      SignalCase{SIGBUS}, SignalCase{SIGFPE}, SignalCase{SIGILL},
                      // Every other signal whose default action ends the process.
                      SignalCase{SIGUSR1}, SignalCase{SIGUSR2}, SignalCase{SIGALRM},
                      SignalCase{SIGVTALRM}, SignalCase{SIGPROF}, SignalCase{SIGXCPU},
                      SignalCase{SIGXFSZ}, SignalCase{SIGTRAP}, SignalCase{SIGSYS},
                      SignalCase{SIGPWR}, SignalCase{SIGSTKFLT}, SignalCase{SIGIO},
                      SignalCase{SIGRTMIN}, SignalCase{SIGRTMAX}),
    [](const auto& test) {
      const char* name = sigabbrev_np(test.param.signal);  // none for the real-time signals
      return name ? std::string(name) : "Signal" + std::to_string(test.param.signal);
    });

// Deep enough to overflow any stack (a million frames of 4 KiB); the frame's bytes are used so
// that it cannot be folded.
int Descend(int depth) {
  if (depth > 1'000'000) return 0;
  volatile char frame[4096];
  frame[depth % sizeof frame] = static_cast<char>(depth);
  return Descend(depth + 1) + frame[0];
}

// Crashes inside the program restore too: an abort, and a stack overflow, whose handler can only
// run on a stack of its own.
TEST(TerminalBackendOnPty, ACrashInsideTheProgramRestoresToo) {
  const struct {
    const char* name;
    int (*crash)();
    int signal;
  } cases[] = {
      {"abort",
       [] {
         std::abort();
         return 0;
       },
       SIGABRT},
      {"stack overflow",
       [] {
         const rlimit small{256 * 1024, 256 * 1024};  // overflows at once, whatever the runner's
         setrlimit(RLIMIT_STACK, &small);
         return Descend(0);
       },
       SIGSEGV},
  };
  for (const auto& c : cases) {
    PtyChild child("xterm", [&c] {
      auto backend = TerminalBackend::Open();
      Mark("shown");
      return c.crash();
    });
    ASSERT_TRUE(child.ReadUntil("shown")) << c.name;
    child.Take();
    const int status = child.WaitForExit();
    ASSERT_TRUE(WIFSIGNALED(status)) << c.name << ": " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal) << c.name;
    EXPECT_TRUE(SameModes(child.ModesNow(), child.ModesBefore())) << c.name;
    EXPECT_EQ(child.TakeRest(), "\x18" + ResetFor("xterm")) << c.name;
  }
}

// ---------------------------------------------------------------------------------------------
// Terminals of other sizes.

Snapshot ClearedSnapshot(Attribute attribute, std::string_view text, int row) {
  Snapshot snapshot = SnapshotWithText(text, row);
  for (Cell& cell : snapshot.cells) cell.attribute = attribute;
  snapshot.clearAttribute = attribute;
  return snapshot;
}

TEST(TerminalBackendOnPty, ASmallTerminalShowsTheNoticeThenTheScreenOnceLargeEnough) {
  PtyChild child("xterm", 20, 60, [] {
    auto backend = TerminalBackend::Open();
    backend->Show(SnapshotWithText("SMALL-MARK", 3));
    Mark("shown");
    EchoKeysUntilQ(*backend);
    backend->Show(SnapshotWithText("SMALL-MARK", 3));
    Mark("last");
    backend->Restore();
    Mark("restored");
    return 0;
  });
  ASSERT_TRUE(child.ReadUntil("shown"));
  const std::string notice = child.Take();
  EXPECT_NE(notice.find("\x1b[0m\x1b[2J"), std::string::npos) << child.Printable(notice);
  // Wrapped to the terminal's 60 columns.
  EXPECT_NE(notice.find("Halvoren needs a terminal of at least 80 x 24; this one is\r\n60 x 20."),
            std::string::npos)
      << child.Printable(notice);
  EXPECT_EQ(notice.find("SMALL-MARK"), std::string::npos);

  child.Type("x");  // the keys go on working meanwhile
  EXPECT_TRUE(child.ReadUntil("key C120 size 20x60"));
  child.Resize(24, 79);
  EXPECT_TRUE(child.ReadUntilText("this one is 79 x 24."));
  child.Take();
  child.Resize(25, 80);
  ASSERT_TRUE(child.ReadUntilText("SMALL-MARK"));
  EXPECT_NE(child.Take().find("\x1b[2J"), std::string::npos);  // the whole screen
  child.Type("q");
  ASSERT_TRUE(child.ReadUntil("key C113 size 25x80"));
  child.Take();
  ASSERT_TRUE(child.ReadUntil("restored"));
  EXPECT_EQ(child.Take(), Marker("last") + ResetFor("xterm") + Marker("restored"));
  EXPECT_TRUE(SameModes(child.ModesNow(), child.ModesBefore()));
  EXPECT_EQ(child.WaitForExit(), 0);
}

TEST(TerminalBackendOnPty, WhileTheNoticeShowsEveryWayOutRestoresAsBefore) {
  for (int signal : {0, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    PtyChild child("xterm", 10, 40, [] {
      auto backend = TerminalBackend::Open();
      backend->Show(SnapshotWithText("HIDDEN", 3));
      Mark("shown");
      EchoKeysUntilQ(*backend);
      backend->Restore();
      return 0;
    });
    ASSERT_TRUE(child.ReadUntil("shown"));
    EXPECT_NE(child.Take().find("Halvoren needs a terminal"), std::string::npos);
    ASSERT_TRUE(IsRaw(child.ModesNow()));
    if (signal == 0) {
      child.Type("q");
      ASSERT_TRUE(child.ReadUntil("key C113 size 10x40"));
      child.Take();
      EXPECT_EQ(child.WaitForExit(), 0);
      EXPECT_EQ(child.TakeRest(), ResetFor("xterm"));
    } else {
      child.Signal(signal);
      const int status = child.WaitForExit();
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), signal);
      EXPECT_EQ(child.TakeRest(), "\x18" + ResetFor("xterm"));
    }
    EXPECT_TRUE(SameModes(child.ModesNow(), child.ModesBefore()));
  }
}

TEST(TerminalBackendOnPty, ALargerTerminalShowsTheClearColourBeyondTheScreenAndRestoresAsBefore) {
  PtyChild child("xterm", 30, 100, [] {
    auto backend = TerminalBackend::Open();
    backend->Show(ClearedSnapshot(MakeAttribute(3, 1, false), "LARGE-MARK", 2));
    Mark("shown");
    backend->Show(ClearedSnapshot(MakeAttribute(14, 4, false), "LARGE-MARK", 2));
    Mark("recleared");
    EchoKeysUntilQ(*backend);
    backend->Restore();
    Mark("restored");
    return 0;
  });
  ASSERT_TRUE(child.ReadUntil("shown"));
  const std::string first = child.Take();
  EXPECT_NE(first.find("LARGE-MARK"), std::string::npos);
  // One erase in cyan on blue colours the screen and all beyond it.
  EXPECT_NE(first.find("\x1b[0;36;44m\x1b[2J"), std::string::npos) << child.Printable(first);
  EXPECT_EQ(first.find("\x1b[K"), std::string::npos) << child.Printable(first);
  // A new clear colour in a later snapshot: right of the screen on its first row, then from its
  // last row down.
  ASSERT_TRUE(child.ReadUntil("recleared"));
  const std::string recleared = child.Take();
  EXPECT_NE(recleared.find("\x1b[;81H\x1b[K"), std::string::npos) << child.Printable(recleared);
  EXPECT_NE(recleared.find("\x1b[B\x1b[J"), std::string::npos) << child.Printable(recleared);
  child.Type("q");
  ASSERT_TRUE(child.ReadUntil("key C113 size 30x100"));
  child.Take();
  ASSERT_TRUE(child.ReadUntil("restored"));
  EXPECT_EQ(child.Take(), ResetFor("xterm") + Marker("restored"));
  EXPECT_TRUE(SameModes(child.ModesNow(), child.ModesBefore()));
  EXPECT_EQ(child.WaitForExit(), 0);
}

// ---------------------------------------------------------------------------------------------
// The redirected form: keys from a stream on standard input.

// A pipe whose read end becomes a child's standard input.
struct KeyStream {
  int read = -1;
  int write = -1;
  KeyStream() {
    int fds[2];
    if (pipe(fds) == 0) {
      read = fds[0];
      write = fds[1];
    }
  }
  ~KeyStream() {
    CloseWrite();
    if (read >= 0) close(read);
  }
  void Send(std::string_view bytes) const {
    ASSERT_EQ(::write(write, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void CloseWrite() {
    if (write >= 0) close(write);
    write = -1;
  }
  // In the child: the read end as standard input.
  void BecomeStandardInput() const {
    dup2(read, STDIN_FILENO);
    close(read);
    close(write);
  }
};

// Reports every key as a marker until the input ends, then shows that the end stays an end
// without blocking.
int EchoKeysUntilTheEnd(TerminalBackend& backend) {
  try {
    EchoKeysUntilQ(backend);
  } catch (const InputEnded&) {
    Mark("ended");
    backend.SleepUntilInput(std::nullopt);  // returns at once
    try {
      backend.PollKey();
    } catch (const InputEnded&) {
      Mark("ended again");
    }
    backend.Restore();
    return 1;
  }
  return 0;
}

TEST(RedirectedInput, KeysFromAPipeAreDecodedAndTheTerminalOnOutputKeepsItsModes) {
  KeyStream keys;
  PtyChild child("xterm", 25, 80, [&keys] {
    keys.BecomeStandardInput();
    auto backend = TerminalBackend::Open();
    backend->Show(SnapshotWithText("PIPED-MARK", 1));
    Mark("open");
    return EchoKeysUntilTheEnd(*backend);
  });
  close(keys.read);
  keys.read = -1;
  ASSERT_TRUE(child.ReadUntil("open"));
  const std::string opened = child.Take();
  // No question to a terminal that is not the keyboard: its answer would be left over.
  EXPECT_EQ(opened.find("\x1b[?2026$p"), std::string::npos);
  EXPECT_NE(opened.find(SetupFor("xterm", false)), std::string::npos);
  EXPECT_NE(opened.find("PIPED-MARK"), std::string::npos);
  EXPECT_TRUE(SameModes(child.ModesNow(), child.ModesBefore()));

  const struct {
    const char* bytes;
    const char* key;
  } cases[] = {{"a", "C97"},
               {"\x7f", "C8"},
               {"\x03", "C3"},
               {"\r", "C13"},
               {"\x1b[D", "X75"},
               {"\x1b[1;5C", "X116"},
               {"\x1bOP", "X59"},
               {"\x1b[15;2~", "X88"},
               {"\x1b"
                "x",
                "X45"},
               {"\x1b[Z", "X15"},
               {"\x1b[E", "X76"}};
  for (const auto& c : cases) {
    keys.Send(c.bytes);
    EXPECT_TRUE(child.ReadUntil(std::string("key ") + c.key + " size 25x80")) << c.key;
    child.Take();
  }
  child.Resize(30, 100);  // the terminal on standard output gives the size
  ASSERT_TRUE(child.ReadUntilText("PIPED-MARK"));
  child.Take();
  keys.Send("b");
  EXPECT_TRUE(child.ReadUntil("key C98 size 30x100"));
  child.Take();

  keys.Send("\x1b");  // a lone Esc at the end of the input is the Esc key
  keys.CloseWrite();
  ASSERT_TRUE(child.ReadUntil("ended again"));
  EXPECT_EQ(child.Take(), Marker("key C27 size 30x100") + Marker("ended") + Marker("ended again"));
  const int status = child.WaitForExit();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(child.TakeRest(), ResetFor("xterm"));
  EXPECT_TRUE(SameModes(child.ModesNow(), child.ModesBefore()));
}

// A child without any terminal: its own session, standard input and output as given.
int RunWithoutTerminal(int input, int output, const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (input >= 0) {
      dup2(input, STDIN_FILENO);
    } else {
      close(STDIN_FILENO);
    }
    dup2(output, STDOUT_FILENO);
    setenv("TERM", "xterm", 1);
    int status = 0;
    try {
      status = body();
    } catch (const FatalFailure& e) {
      Mark(std::string("fatal ") + e.what());
      status = 42;
    } catch (const std::exception& e) {
      Mark(std::string("exception ") + e.what());
      status = 99;
    }
    _exit(status);
  }
  return pid;
}

std::string ReadToTheEnd(int fd) {
  std::string all;
  char buffer[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kSafetyMilliseconds) <= 0) {
      ADD_FAILURE() << "the output did not end";
      return all;
    }
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return all;
    all.append(buffer, static_cast<std::size_t>(n));
  }
}

int ExitStatusOf(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RedirectedInput, WithNoTerminalAnywhereTheScreenGoesToStandardOutputAsOn80x25) {
  KeyStream keys;
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  keys.Send("\x1b[Bz");
  keys.CloseWrite();
  const pid_t pid = RunWithoutTerminal(keys.read, output[1], [] {
    auto backend = TerminalBackend::Open();
    backend->Show(SnapshotWithText("PIPE-MARK", 2));
    Mark("shown");
    return EchoKeysUntilTheEnd(*backend);
  });
  close(output[1]);
  const std::string all = ReadToTheEnd(output[0]);
  close(output[0]);
  EXPECT_EQ(ExitStatusOf(pid), 1);
  Renderer renderer({});
  const std::string expected = SetupFor("xterm", false) +
                               renderer.Render(SnapshotWithText("PIPE-MARK", 2)) + Marker("shown") +
                               Marker("key X80 size 0x0") + Marker("key C122 size 0x0") +
                               Marker("ended") + Marker("ended again") + ResetFor("xterm");
  EXPECT_EQ(PtyChild::Printable(all), PtyChild::Printable(expected));
}

TEST(RedirectedInput, TakesFromTheStreamOnlyTheBytesOfTheKeysItRead) {
  KeyStream keys;
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  keys.Send("\x1b[Drest");
  const pid_t pid = RunWithoutTerminal(keys.read, output[1], [] {
    auto backend = TerminalBackend::Open();
    for (;;) {
      if (const auto key = backend->PollKey()) {
        Mark("key " + Describe(*key));
        break;
      }
      backend->SleepUntilInput(std::nullopt);
    }
    backend->Restore();
    return 0;
  });
  close(output[1]);
  const std::string all = ReadToTheEnd(output[0]);
  close(output[0]);
  EXPECT_EQ(ExitStatusOf(pid), 0);
  EXPECT_NE(all.find(Marker("key X75")), std::string::npos) << PtyChild::Printable(all);
  keys.CloseWrite();
  EXPECT_EQ(ReadToTheEnd(keys.read), "rest");
}

TEST(RedirectedInput, NoTerminalAndNoReadableInputIsFatal) {
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  const int writeOnly = open("/dev/null", O_WRONLY);
  for (int input : {-1, writeOnly}) {
    const pid_t pid = RunWithoutTerminal(input, output[1], [] {
      TerminalBackend::Open();
      return 0;
    });
    EXPECT_EQ(ExitStatusOf(pid), 42) << input;
  }
  close(writeOnly);
  close(output[1]);
  EXPECT_NE(ReadToTheEnd(output[0]).find("fatal halvoren needs a terminal"), std::string::npos);
  close(output[0]);
}

// Waits for keys until the end, and tells by the exit status why it came: 10 and the cause.
int StatusOfTheEnd(TerminalBackend& backend) {
  try {
    WaitForever(backend);
  } catch (const InputEnded& ended) {
    return 10 + static_cast<int>(ended.cause);
  }
  return 0;  // the wait never ends but by the end of the input
}

// The end says what ended: the stream of keys, or the output the screen went to.
TEST(RedirectedInput, TheEndSaysWhetherTheInputEndedOrTheOutputWent) {
  const struct {
    const char* name;
    const char* output;  // where the screen goes: nullptr for a pipe
    InputEnded::Cause cause;
  } cases[] = {
      {"stream ended", nullptr, InputEnded::Cause::InputEnd},
      {"output full", "/dev/full", InputEnded::Cause::OutputGone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyStream keys;
    keys.Send("z");
    keys.CloseWrite();
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    const int screen = c.output ? open(c.output, O_WRONLY | O_CLOEXEC) : output[1];
    const pid_t pid = RunWithoutTerminal(keys.read, screen, [] {
      try {
        auto backend = TerminalBackend::Open();
        return StatusOfTheEnd(*backend);
      } catch (const InputEnded& ended) {
        return 10 + static_cast<int>(ended.cause);
      }
    });
    if (c.output) close(screen);
    close(output[1]);
    ReadToTheEnd(output[0]);
    close(output[0]);
    EXPECT_EQ(ExitStatusOf(pid), 10 + static_cast<int>(c.cause));
  }
}

TEST(TerminalBackendOnPty, AHangUpSaysSo) {
  PtyChild child("xterm", [] {
    signal(SIGHUP, SIG_IGN);
    auto backend = TerminalBackend::Open();
    Mark("open");
    return StatusOfTheEnd(*backend);
  });
  ASSERT_TRUE(child.ReadUntil("open"));
  child.HangUp();
  const int status = child.WaitForExit();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 10 + static_cast<int>(InputEnded::Cause::HangUp));
}

// A wait with a deadline and no key returns once the deadline has passed, not before.
TEST(RedirectedInput, AWaitWithADeadlineEndsAtIt) {
  KeyStream keys;  // kept open: no key, no end
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  const pid_t pid = RunWithoutTerminal(keys.read, output[1], [&keys] {
    close(keys.write);  // only the parent's end keeps the stream open
    auto backend = TerminalBackend::Open();
    const TimePoint deadline = backend->Now() + std::chrono::milliseconds(100);
    backend->SleepUntilInput(deadline);
    const bool keyless = !backend->PollKey().has_value();
    const bool inTime = backend->Now() >= deadline;
    backend->Restore();
    return keyless && inTime ? 0 : 1;
  });
  close(output[1]);
  ReadToTheEnd(output[0]);
  close(output[0]);
  kill(pid, SIGKILL);  // a wait that did not end fails here instead of running on
  EXPECT_EQ(ExitStatusOf(pid), 0);
}

}  // namespace
}  // namespace halvoren
