// The backend's shared part on a real pseudo-terminal: a child process takes the slave side as
// its controlling terminal and opens a TerminalBackend on it; the test holds the master side (the
// "terminal") and a descriptor of the slave, through which it reads the terminal's modes even
// after the child has died.
#include "posix/terminal_backend_posix.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "posix/backend_under_test.hpp"
#include "tests/support/printable_bytes.hpp"

namespace halvoren {
namespace {

using namespace testing;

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

TEST(TerminalBackendOnPty, AResizeRepaintsTheLastSnapshotWhole) {
  PtyChild child("xterm", BackendRun()
                              .Show("RESIZE-MARK", 5)
                              .Mark("shown")
                              .Show("RESIZE-MARK", 5)  // unchanged: nothing sent
                              .Mark("again")
                              .EchoKeysUntilQ());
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
      return BackendRun()
          .Show("STOP-MARK", 4)
          .Mark("pid " + std::to_string(getpid()))
          .Mark("open")
          .EchoKeysUntilQ()();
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
  PtyChild child("xterm", BackendRun().Show("RAW-MARK", 4).Mark("open").EchoKeysUntilQ());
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
      _exit(BackendRun()
                .Show("ORPHAN-MARK", 4)
                .Mark("pid " + std::to_string(getpid()))
                .Mark("open")
                .Then([&opened](TerminalBackend&) {
                  if (write(opened[1], "!", 1) != 1) _exit(97);
                })
                .EchoKeysUntilQ()());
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
  PtyChild child("xterm", BackendRun().Show("BEFORE-SIGNAL", 2).Mark("shown").WaitForever());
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
  PtyChild child("xterm", 20, 60,
                 BackendRun()
                     .Show("SMALL-MARK", 3)
                     .Mark("shown")
                     .EchoKeysUntilQ()
                     .Show("SMALL-MARK", 3)
                     .Mark("last")
                     .Restore()
                     .Mark("restored"));
  ASSERT_TRUE(child.ReadUntil("shown"));
  const std::string notice = child.Take();
  EXPECT_NE(notice.find("\x1b[0m\x1b[2J"), std::string::npos) << Printable(notice);
  // Wrapped to the terminal's 60 columns.
  EXPECT_NE(notice.find("Halvoren needs a terminal of at least 80 x 24; this one is\r\n60 x 20."),
            std::string::npos)
      << Printable(notice);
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
    PtyChild child("xterm", 10, 40,
                   BackendRun().Show("HIDDEN", 3).Mark("shown").EchoKeysUntilQ().Restore());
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
  PtyChild child("xterm", 30, 100,
                 BackendRun()
                     .Show(ClearedSnapshot(MakeAttribute(3, 1, false), "LARGE-MARK", 2))
                     .Mark("shown")
                     .Show(ClearedSnapshot(MakeAttribute(14, 4, false), "LARGE-MARK", 2))
                     .Mark("recleared")
                     .EchoKeysUntilQ()
                     .Restore()
                     .Mark("restored"));
  ASSERT_TRUE(child.ReadUntil("shown"));
  const std::string first = child.Take();
  EXPECT_NE(first.find("LARGE-MARK"), std::string::npos);
  // One erase in cyan on blue colours the screen and all beyond it.
  EXPECT_NE(first.find("\x1b[0;36;44m\x1b[2J"), std::string::npos) << Printable(first);
  EXPECT_EQ(first.find("\x1b[K"), std::string::npos) << Printable(first);
  // The screen stands in the middle, 2 rows down and 10 columns right. A new clear colour in a
  // later snapshot: everything above it, each side of its first row, then from its last row down.
  EXPECT_NE(first.find("\x1b[4;11HLARGE-MARK"), std::string::npos) << Printable(first);
  ASSERT_TRUE(child.ReadUntil("recleared"));
  const std::string recleared = child.Take();
  EXPECT_NE(recleared.find("\x1b[2;100H\x1b[1J"), std::string::npos) << Printable(recleared);
  EXPECT_NE(recleared.find("\x1b[3;10H\x1b[1K\x1b[81C\x1b[K"), std::string::npos)
      << Printable(recleared);
  EXPECT_NE(recleared.find("\x1b[27;10H\x1b[1K\x1b[81C\x1b[J"), std::string::npos)
      << Printable(recleared);
  child.Type("q");
  ASSERT_TRUE(child.ReadUntil("key C113 size 30x100"));
  child.Take();
  ASSERT_TRUE(child.ReadUntil("restored"));
  EXPECT_EQ(child.Take(), ResetFor("xterm") + Marker("restored"));
  EXPECT_TRUE(SameModes(child.ModesNow(), child.ModesBefore()));
  EXPECT_EQ(child.WaitForExit(), 0);
}

}  // namespace
}  // namespace halvoren
