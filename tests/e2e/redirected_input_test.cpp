// The program with its keys from a pipe instead of a terminal: the keys are decoded as a
// terminal's, and the end of the input ends the program, with status 0 only when both the date
// and the time had already been confirmed. Confirming what the clock shows sets nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/program_under_test.hpp"
#include "tests/support/guarded_exec.hpp"

namespace halvoren::e2e {
namespace {

struct PipedRun {
  int status = -1;
  std::vector<std::string> sets;
};

// Runs halvoren, no arguments, on the fake clock with `keys` as its whole standard input and its
// standard output in a file; started without the right to set the clock, as every run is.
PipedRun RunWithPipedKeys(const std::string& keys) {
  FakeClockLog log;
  int input[2];
  if (pipe2(input, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  char screenPath[] = "/tmp/halvoren-screen-XXXXXX";
  const int screen = mkostemp(screenPath, O_CLOEXEC);
  if (screen < 0) throw std::runtime_error("mkostemp");
  unlink(screenPath);

  const testing::LaunchOptions launch = Options(Halvoren(), log).launch;
  const pid_t pid = testing::StartWithStreams({launch.program}, testing::ChildEnvironment(launch),
                                              input[0], screen);
  close(input[0]);
  close(screen);
  // The pipe holds far more than a few keys, so the write cannot block on the reader.
  if (write(input[1], keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
    throw std::runtime_error("write");
  }
  close(input[1]);

  PipedRun run;
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // To the second: setting the date keeps the running clock's fraction of a second.
  for (const ClockSet& set : log.Sets()) run.sets.push_back(UtcText(set.time).substr(0, 19));
  return run;
}

struct PipedCase {
  const char* name;
  std::string keys;
  int status;
  std::vector<std::string> sets;
};

class RedirectedInput : public ::testing::TestWithParam<PipedCase> {};

TEST_P(RedirectedInput, KeysFromAPipe) {
  const PipedCase& c = GetParam();
  const PipedRun run = RunWithPipedKeys(c.keys);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.sets, c.sets);
}

const std::string kTypedDateSet = "2026-05-14 10:15:05";

INSTANTIATE_TEST_SUITE_P(
    Ends, RedirectedInput,
    ::testing::Values(PipedCase{"BothConfirmedThenAKey", "\r\rx", 0, {}},
                      PipedCase{"EndAtTheFinishCountsAsItsKey", "\r\r", 0, {}},
                      PipedCase{"EndInTheTimeFieldConfirmsNothingMore", "\r", 1, {}},
                      PipedCase{"EndBeforeAnythingIsConfirmed", "", 1, {}},
                      // Ctrl+Y, a typed date and an arrow key sent as xterm sends them.
                      PipedCase{"TerminalSequencesAreDecoded",
                                "\x19"
                                "05-14-2026\x1b[D\x1b[C\r\rx",
                                0,
                                {kTypedDateSet}}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace halvoren::e2e
