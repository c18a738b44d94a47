// The backend on a redirected standard input: keys from a stream, the screen to a terminal on
// standard output or to no terminal at all.
#include "posix/redirected_stream_backend_posix.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "posix/backend_under_test.hpp"
#include "tests/support/printable_bytes.hpp"

namespace halvoren {
namespace {

using namespace testing;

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

TEST(RedirectedStreamBackend, KeysFromAPipeAreDecodedAndTheTerminalOnOutputKeepsItsModes) {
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

// Open takes this form for keys from a stream, whether or not a terminal shows the screen.
TEST(RedirectedStreamBackend, IsTheFormOfAStreamOnStandardInput) {
  KeyStream keys;
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  const pid_t pid = RunWithoutTerminal(keys.read, output[1], [] {
    return BackendRun()
        .Then([](TerminalBackend& backend) {
          const bool redirected = dynamic_cast<RedirectedStreamBackend*>(&backend) != nullptr;
          Mark(std::string(redirected ? "stream" : "other") +
               (backend.Redirected() ? ", redirected, " : ", not redirected, ") + backend.Name());
        })
        .Restore()();
  });
  close(output[1]);
  const std::string all = ReadToTheEnd(output[0]);
  close(output[0]);
  EXPECT_EQ(ExitStatusOf(pid), 0);
  EXPECT_NE(all.find(Marker("stream, redirected, standard input")), std::string::npos)
      << Printable(all);
}

TEST(RedirectedStreamBackend, WithNoTerminalAnywhereTheScreenGoesToStandardOutputAsOn80x25) {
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
  EXPECT_EQ(Printable(all), Printable(expected));
}

TEST(RedirectedStreamBackend, TakesFromTheStreamOnlyTheBytesOfTheKeysItRead) {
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
  EXPECT_NE(all.find(Marker("key X75")), std::string::npos) << Printable(all);
  keys.CloseWrite();
  EXPECT_EQ(ReadToTheEnd(keys.read), "rest");
}

// The end says what ended: the stream of keys, or the output the screen went to.
TEST(RedirectedStreamBackend, TheEndSaysWhetherTheInputEndedOrTheOutputWent) {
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

// A wait with a deadline and no key returns once the deadline has passed, not before.
TEST(RedirectedStreamBackend, AWaitWithADeadlineEndsAtIt) {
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
