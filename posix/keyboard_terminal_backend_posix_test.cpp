// The backend on the terminal that is also the keyboard, on a real pseudo-terminal.
#include "posix/keyboard_terminal_backend_posix.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "posix/backend_under_test.hpp"
#include "tests/support/printable_bytes.hpp"

namespace halvoren {
namespace {

using namespace testing;

// Open takes this form for keys typed on a terminal, named by the terminal's device.
TEST(KeyboardTerminalBackend, IsTheFormOfATerminalOnStandardInput) {
  // The cast checks which class Open chose; Redirected() and Name() check what that class says of
  // itself.
  PtyChild child("xterm", BackendRun().Then([](TerminalBackend& backend) {
    const bool keyboard = dynamic_cast<KeyboardTerminalBackend*>(&backend) != nullptr;
    Mark(std::string(keyboard ? "keyboard" : "other") +
         (backend.Redirected() ? ", redirected, " : ", not redirected, ") + backend.Name());
  }));
  // The text stops at the device's folder, as the number after it differs from run to run.
  EXPECT_TRUE(child.ReadUntilText("@@keyboard, not redirected, /dev/pts/"));
  EXPECT_EQ(child.WaitForExit(), 0);
}

TEST(KeyboardTerminalBackend, RawWhileRunningAndTheSameModesAfterwards) {
  PtyChild child("xterm-256color",
                 BackendRun().Mark("open").EchoKeysUntilQ().Restore().Mark("restored"));
  // The modes may be looked at only once the marker is out: before it the child may not have taken
  // the terminal over yet.
  ASSERT_TRUE(child.ReadUntil("open"));
  EXPECT_TRUE(IsRaw(child.ModesNow()));
  // The whole output is compared, so one byte beyond the setup and the marker fails the test.
  EXPECT_EQ(child.Take(), SetupFor("xterm-256color", true) + Marker("open"));
  child.Type("q");
  ASSERT_TRUE(child.ReadUntil("restored"));
  EXPECT_TRUE(SameModes(child.ModesNow(), child.ModesBefore()));
  EXPECT_EQ(child.WaitForExit(), 0);
}

// A terminal in its usual modes would keep most of these bytes: Ctrl+C and Ctrl+Z become signals,
// Ctrl+S stops the output, and Enter's 13 is turned into 10.
TEST(KeyboardTerminalBackend, ControlKeysArriveAsKeysAndStopNothing) {
  PtyChild child("xterm", BackendRun().Mark("open").EchoKeysUntilQ());
  ASSERT_TRUE(child.ReadUntil("open"));
  // Ctrl+C, Ctrl+Z, Ctrl+S, Ctrl+Q, Ctrl+\, Ctrl+V, Ctrl+D: each one byte, each a key.
  const struct {
    const char* bytes;
    const char* key;
  } cases[] = {{"\x03", "C3"},  {"\x1a", "C26"}, {"\x13", "C19"}, {"\x11", "C17"},
               {"\x1c", "C28"}, {"\x16", "C22"}, {"\x04", "C4"},  {"\r", "C13"}};
  for (const auto& c : cases) {
    // One key at a time, each awaited before the next, so that a failure names the key that went
    // missing. The key's number is its byte in decimal: \x1a is C26.
    child.Type(c.bytes);
    EXPECT_TRUE(child.ReadUntil(std::string("key ") + c.key + " size 25x80")) << c.key;
    child.Take();
  }
  child.Type("q");
  EXPECT_TRUE(child.ReadUntil("key C113 size 25x80"));
  EXPECT_EQ(child.WaitForExit(), 0);
}

TEST(KeyboardTerminalBackend, AWaitForInputEndsWhenTheOtherDescriptorHasNews) {
  int news[2];
  ASSERT_EQ(pipe(news), 0);
  // The pipe exists before the child starts, because the child waits on its read end while the
  // test keeps the write end.
  PtyChild child("xterm", BackendRun().Then([&](TerminalBackend& backend) {
    backend.WakeAlsoOn(news[0]);
    Mark("waiting");
    // Without a deadline, only a key or the other descriptor can end this wait; no key is typed,
    // so the poll after it must come back empty.
    backend.SleepUntilInput(std::nullopt);
    Mark(backend.PollKey() ? "woke with a key" : "woke without a key");
  }));
  ASSERT_TRUE(child.ReadUntil("waiting"));
  // The marker comes just before the sleep, so this byte may arrive before or during it. Either
  // way the pipe is readable and the wait has to end.
  ASSERT_EQ(write(news[1], "x", 1), 1);
  EXPECT_TRUE(child.ReadUntil("woke without a key"));
  EXPECT_EQ(child.WaitForExit(), 0);
  close(news[0]);
  close(news[1]);
}

TEST(KeyboardTerminalBackend, ATerminalOfUnknownSizeIsTakenFor80By24) {
  // The two zeros are rows and columns, as a terminal has them when nobody set its size. The key
  // must then report 24x80, rows first.
  PtyChild child("vt220", 0, 0, BackendRun().Mark("open").EchoKeysUntilQ());
  ASSERT_TRUE(child.ReadUntil("open"));
  child.Type("q");
  EXPECT_TRUE(child.ReadUntil("key C113 size 24x80"));
  EXPECT_EQ(child.WaitForExit(), 0);
}

TEST(KeyboardTerminalBackend, ALoneEscBecomesTheEscKeyAfterItsWait) {
  PtyChild child("xterm", BackendRun().Mark("open").EchoKeysUntilQ());
  ASSERT_TRUE(child.ReadUntil("open"));
  // The Esc byte also begins the sequences of other keys, so it counts as a key only when nothing
  // follows. The q is typed after C27 has come: sent together, the two could be read as one key
  // with Alt.
  child.Type("\x1b");
  EXPECT_TRUE(child.ReadUntil("key C27 size 25x80"));
  child.Type("q");
  EXPECT_TRUE(child.ReadUntil("key C113 size 25x80"));
  EXPECT_EQ(child.WaitForExit(), 0);
}

TEST(KeyboardTerminalBackend, KeysBeyondTheTypeAheadAreDroppedWithOneBell) {
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  // The child opens the backend and then blocks on the pipe, so that no key is polled while the
  // test is still typing.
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
  // All 50 keys are typed before the byte that lets the child go on. The first 16 are kept and the
  // other 34 dropped; polling any earlier would make room for more.
  child.Type(std::string(40, 'a') + "0123456789");
  ASSERT_EQ(write(go[1], "!", 1), 1);
  ASSERT_TRUE(child.ReadUntil("keys 16"));
  // Compared whole: a second bell, or none, fails here.
  EXPECT_EQ(child.Take(), "\x07" + Marker("keys 16"));  // one refusal for all 34 dropped
  EXPECT_EQ(child.WaitForExit(), 0);
  close(go[0]);
  close(go[1]);
}

TEST(KeyboardTerminalBackend, AHangUpEndsTheWaitWithStatusOne) {
  // The hang-up's SIGHUP is nobody's signal: with it ignored (nohup) or not, the program ends
  // as when its input ends.
  for (bool ignored : {true, false}) {
    SCOPED_TRACE(ignored ? "SIGHUP ignored" : "SIGHUP caught");
    PtyChild child("xterm", [ignored] {
      // Set before the backend opens, so that Open finds the signal already ignored, as a program
      // under nohup does.
      if (ignored) signal(SIGHUP, SIG_IGN);
      // The last pair of parentheses runs the steps here, and their status becomes the child's.
      return BackendRun().Mark("open").WaitForever()();
    });
    ASSERT_TRUE(child.ReadUntil("open"));
    child.HangUp();
    const int status = child.WaitForExit();
    // Asserted first, because a death by SIGHUP has no exit status to compare.
    ASSERT_TRUE(WIFEXITED(status)) << "died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
  }
}

// What the terminal answers when asked about mode 2026, and whether the updates after that answer
// must be wrapped in it.
struct SyncCase {
  const char* reply;
  bool wrapped;
};

class SynchronizedOutputTest : public ::testing::TestWithParam<SyncCase> {};

TEST_P(SynchronizedOutputTest, UpdatesAreWrappedOnlyWhereTheTerminalKnowsTheMode) {
  const SyncCase c = GetParam();
  PtyChild child("xterm", BackendRun()
                              .Mark("open")
                              .EchoKeysUntilQ()
                              .Show("SYNC-MARK", 1)
                              .Mark("shown")
                              .Restore()
                              .Mark("restored"));
  ASSERT_TRUE(child.ReadUntil("open"));
  EXPECT_NE(child.Take().find("\x1b[?2026$p"), std::string::npos);
  // The answer comes in on the same input as the keys and ahead of the q, so it has been read
  // before the loop ends and Show draws.
  child.Type(c.reply);
  child.Type("q");
  ASSERT_TRUE(child.ReadUntil("shown"));
  const std::string update = child.Take();
  EXPECT_NE(update.find("SYNC-MARK"), std::string::npos);
  // Compared with `wrapped` in both directions: the start and the end must be there in the wrapped
  // cases and absent in the others.
  EXPECT_EQ(update.find("\x1b[?2026h") != std::string::npos, c.wrapped) << Printable(update);
  EXPECT_EQ(update.find("\x1b[?2026l") != std::string::npos, c.wrapped) << Printable(update);
  ASSERT_TRUE(child.ReadUntil("restored"));
  // Each update ended its own: kitty warns of an end without a start.
  EXPECT_EQ(child.Take().find("\x1b[?2026l"), std::string::npos);
  EXPECT_EQ(child.WaitForExit(), 0);
}

// The digit after the semicolon is the mode's state: 1 (set) and 2 (reset) mean that it can be
// switched, 0 that it is not recognized, 4 that it is permanently reset.
INSTANTIATE_TEST_SUITE_P(Replies, SynchronizedOutputTest,
                         ::testing::Values(SyncCase{"\x1b[?2026;0$y", false},
                                           SyncCase{"\x1b[?2026;1$y", true},
                                           SyncCase{"\x1b[?2026;2$y", true},
                                           SyncCase{"\x1b[?2026;4$y", false}),
                         [](const ::testing::TestParamInfo<SyncCase>& param) {
                           // Takes the one digit after the semicolon, so "\x1b[?2026;2$y" is named
                           // Answered2. Test names must be unique, so no two cases may share a
                           // digit.
                           const std::string_view reply = param.param.reply;
                           return "Answered" + std::string(reply.substr(reply.find(';') + 1, 1));
                         });

// The terminal's answer to the question of its cursor shape is no key, and the shape it names is
// the one handed back, by the program or by a signal's handler; without an answer, the default.
struct ShapeCase {
  const char* name;
  const char* reply;
  // The sequence expected in the output at the end; its number is the shape, and 0 asks for the
  // default.
  const char* handedBack;
};

class CursorShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(CursorShapeTest, TheShapeReportedIsTheShapeHandedBack) {
  const ShapeCase c = GetParam();
  PtyChild child("xterm", BackendRun().Mark("open").EchoKeysUntilQ().Restore().Mark("restored"));
  ASSERT_TRUE(child.ReadUntil("open"));
  EXPECT_NE(child.Take().find("\x1bP$q q\x1b\\"), std::string::npos);
  // Sent as one string, so that the answer is in front of the q that ends the loop.
  child.Type(std::string(c.reply) + "q");
  ASSERT_TRUE(child.ReadUntil("restored"));
  const std::string end = child.Take();
  // The first and the last "key " are at the same place only when there is a single one, that of
  // the q. An answer decoded as keys would add more.
  EXPECT_EQ(end.find("key "), end.rfind("key ")) << "the answer read as keys: " << Printable(end);
  EXPECT_NE(end.find(c.handedBack), std::string::npos) << Printable(end);
  EXPECT_EQ(child.WaitForExit(), 0);
}

TEST_P(CursorShapeTest, ASignalHandsBackTheShapeReported) {
  const ShapeCase c = GetParam();
  PtyChild child("xterm", BackendRun().Mark("open").EchoKeysUntilQ().WaitForever());
  ASSERT_TRUE(child.ReadUntil("open"));
  child.Take();
  // An x leaves the loop running, and its echo proves that the answer before it was read by the
  // time the signal is sent.
  child.Type(std::string(c.reply) + "x");
  ASSERT_TRUE(child.ReadUntil("key C120 size 25x80"));
  child.Take();
  child.Signal(SIGTERM);
  const int status = child.WaitForExit();
  // Handing the shape back must not hide the signal: the child still dies of SIGTERM instead of
  // exiting.
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  const std::string end = child.TakeRest();
  EXPECT_NE(end.find(c.handedBack), std::string::npos) << Printable(end);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, CursorShapeTest,
    ::testing::Values(ShapeCase{"SteadyUnderline", "\x1bP1$r4 q\x1b\\", "\x1b[4 q"},
                      ShapeCase{"SteadyBlockEndedByBel", "\x1bP1$r2 q\x07", "\x1b[2 q"},
                      ShapeCase{"BlinkingBar", "\x1bP1$r5 q\x1b\\", "\x1b[5 q"},
                      ShapeCase{"NotKnown", "\x1bP0$r\x1b\\", "\x1b[0 q"},
                      ShapeCase{"NoAnswer", "", "\x1b[0 q"}),
    [](const ::testing::TestParamInfo<ShapeCase>& param) { return std::string(param.param.name); });

// A run that ends within a round trip of its start waits a little for the answer: the shape it
// names is handed back, and the answer does not reach whatever reads the terminal next.
TEST(KeyboardTerminalBackend, AnAnswerAfterAnEndAtOnceIsAwaitedAndItsShapeHandedBack) {
  PtyChild child("xterm", BackendRun().Mark("open").Restore().Mark("restored"));
  ASSERT_TRUE(child.ReadUntil("open"));
  EXPECT_NE(child.Take().find("\x1bP$q q\x1b\\"), std::string::npos);
  // Gives the child time to get from its marker into Restore, so that the answer arrives when the
  // end has already begun.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  child.Type("\x1bP1$r4 q\x1b\\");
  ASSERT_TRUE(child.ReadUntil("restored"));
  const std::string end = child.Take();
  EXPECT_NE(end.find("\x1b[4 q"), std::string::npos) << Printable(end);
  EXPECT_EQ(child.WaitForExit(), 0);
}

TEST(KeyboardTerminalBackend, AHangUpSaysSo) {
  PtyChild child("xterm", [] {
    // With the signal ignored, the cause has to come from the terminal's end itself.
    signal(SIGHUP, SIG_IGN);
    auto backend = TerminalBackend::Open();
    Mark("open");
    return StatusOfTheEnd(*backend);
  });
  ASSERT_TRUE(child.ReadUntil("open"));
  child.HangUp();
  const int status = child.WaitForExit();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  // The added 10 keeps the causes apart from 0 and 1, the statuses of other ends.
  EXPECT_EQ(WEXITSTATUS(status), 10 + static_cast<int>(InputEnded::Cause::HangUp));
}

}  // namespace
}  // namespace halvoren
